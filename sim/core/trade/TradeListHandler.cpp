#include "core/trade/TradeListHandler.h"

#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketClock.h"
#include "core/trade/BrokerRecords.h"

#include <QDateTime>

namespace sim::trade {

void TradeListHandler::handle(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    uint32_t cursor = 0;
    r.read(4 + 8).read_u32(cursor);
    SimServer& server = session.server();
    const std::vector<BrokerTrade> trades =
        BrokerStore(server.store())
            .trades(session.userId(), sim::market::hktDay(QDateTime::currentSecsSinceEpoch()));
    if (!r.ok || cursor > trades.size()) cursor = uint32_t(trades.size());
    const uint32_t count = std::min<uint32_t>(kPageSize, uint32_t(trades.size()) - cursor);
    const uint32_t next = cursor + count >= trades.size() ? kLastPage : cursor + count;
    SimBody body(count * 200 + 32);
    body.w().write_u8(0).write_u64(0).write_u32(next).write_u32(count);
    for (uint32_t i = cursor; i < cursor + count; ++i)
        BrokerRecords::writeTrade(server, body.w(), trades[i]);
    session.reply(request, body.take());
}

} // namespace sim::trade
