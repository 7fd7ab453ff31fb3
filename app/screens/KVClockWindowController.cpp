/*
 * Gives the clock panel its title, icon and 265 by 120 minimum size.
 */
#include "screens/KVClockWindowController.h"

KVClockWindowController::KVClockWindowController() {
    setTitle(tr("小时钟"));
    setIconImage(QStringLiteral("Toolbar_Help_Clock"));
    setMinSize(QSize(265, 120));
}
