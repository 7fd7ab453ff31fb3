/*
 * Answers with the account's trades for the day hktDay gives for now, one page per request. Each
 * trade is written by the broker records' trade writer.
 */
#include "core/trade/TradeListHandler.h"

#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketClock.h"
#include "core/trade/BrokerRecords.h"
#include "core/trade/ListPage.h"

#include <QDateTime>

namespace sim::trade {

void TradeListHandler::handle(SimSession& session, const SimRequest& request) {
    const std::vector<BrokerTrade> trades =
        BrokerStore(session.server().store())
            .trades(session.userId(), sim::market::hktDay(QDateTime::currentSecsSinceEpoch()));
    answerListPage(session, request, trades, 200, &BrokerRecords::writeTrade);
}

} // namespace sim::trade
