#include "screens/KVPanelCatalog.h"

#include "screens/KVBalanceWindowController.h"
#include "screens/KVClockWindowController.h"
#include "screens/KVFavoriteStocksWindowController.h"
#include "screens/KVOrderHistoryWindowController.h"
#include "screens/KVOrderWindowController.h"
#include "screens/KVProfileWindowController.h"
#include "screens/KVTodayWindowController.h"
#include "screens/KVTradesWindowController.h"
#include "screens/KVTriggerOrdersWindowController.h"

namespace {

template <class Panel>
void add() {
    KVChildViewController::registerClass(QString::fromLatin1(Panel::staticMetaObject.className()),
                                         [] { return new Panel; });
}

} // namespace

void kvRegisterPanelClasses() {
    add<KVTradesWindowController>();
    add<KVTodayWindowController>();
    add<KVTriggerOrdersWindowController>();
    add<KVProfileWindowController>();
    add<KVOrderHistoryWindowController>();
    add<KVTraderHistoryWindowController>();
    add<KVBalanceWindowController>();
    add<KVFavoriteStocksWindowController>();
    add<KVClockWindowController>();
    add<KVOrderWindowController>();
}
