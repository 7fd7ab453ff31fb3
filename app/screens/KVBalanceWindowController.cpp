/*
 * Gives the account statistics panel its title, icon and minimum size.
 */
#include "screens/KVBalanceWindowController.h"

KVBalanceWindowController::KVBalanceWindowController() {
    setTitle(tr("账户统计"));
    setIconImage(QStringLiteral("Toolbar_Account_Statistics"));
    setMinSize(QSize(500, 300));
}
