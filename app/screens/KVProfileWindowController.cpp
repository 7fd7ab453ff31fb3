/*
 * Gives the funds and positions panel its title, icon and minimum size.
 */
#include "screens/KVProfileWindowController.h"

KVProfileWindowController::KVProfileWindowController() {
    setTitle(tr("资金和持仓"));
    setIconImage(QStringLiteral("Toolbar_Profile"));
    setMinSize(QSize(560, 250));
}
