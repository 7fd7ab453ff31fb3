/*
 * Gives the orders and trades panel its title, icon and minimum size.
 */
#include "screens/KVTradesWindowController.h"

KVTradesWindowController::KVTradesWindowController() {
    setTitle(tr("订单和成交记录"));
    setIconImage(QStringLiteral("Toolbar_Account_Records"));
    setMinSize(QSize(510, 170));
}
