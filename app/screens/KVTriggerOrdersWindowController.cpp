/*
 * Gives the conditional orders panel its title, icon and minimum size.
 */
#include "screens/KVTriggerOrdersWindowController.h"

KVTriggerOrdersWindowController::KVTriggerOrdersWindowController() {
    setTitle(tr("条件管理"));
    setIconImage(QStringLiteral("ToolBar_Trade_ConditionMgr"));
    setMinSize(QSize(480, 170));
}
