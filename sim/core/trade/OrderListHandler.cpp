/*
 * Lists today's orders, taking today as the market-clock day of the current time. Deleted orders
 * are dropped and the rest are paged through answerListPage.
 */
#include "core/trade/OrderListHandler.h"

#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketClock.h"
#include "core/trade/BrokerRecords.h"
#include "core/trade/ListPage.h"

#include <QDateTime>

namespace sim::trade {

void OrderListHandler::handle(SimSession& session, const SimRequest& request) {
    std::vector<BrokerOrder> orders =
        BrokerStore(session.server().store())
            .orders(session.userId(), sim::market::hktDay(QDateTime::currentSecsSinceEpoch()));
    std::erase_if(orders, [](const BrokerOrder& o) { return o.status == kOrderDeleted; });
    // 160 is the largest size of one order record and is used to size the reply.
    answerListPage(session, request, orders, 160, &BrokerRecords::writeOrder);
}

} // namespace sim::trade
