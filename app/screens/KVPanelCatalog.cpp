/*
 * Registers each panel class with KVChildViewController under its Qt class name, with a factory
 * that makes a new instance. A saved layout naming one of these classes can then rebuild it.
 * KVTraderHistoryWindowController has its own name, so it is registered apart from the orders
 * history and opens on trades.
 */
#include "screens/KVPanelCatalog.h"

#include "screens/balance/KVBalanceWindowController.h"
#include "screens/chart/KVChartWindowController.h"
#include "screens/clock/KVClockWindowController.h"
#include "screens/history/KVOrderHistoryWindowController.h"
#include "screens/order/KVOrderWindowController.h"
#include "screens/profile/KVProfileWindowController.h"
#include "screens/today/KVTodayWindowController.h"
#include "screens/trades/KVTradesWindowController.h"
#include "screens/triggers/KVTriggerOrdersWindowController.h"
#include "screens/watchlist/KVFavoriteStocksWindowController.h"

namespace {

// The name comes from staticMetaObject, so a subclass without its own Q_OBJECT would register
// under its base's name.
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
    add<KVChartWindowController>();
    add<KVOrderWindowController>();
}
