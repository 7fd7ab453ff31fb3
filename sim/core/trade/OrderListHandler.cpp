#include "core/trade/OrderListHandler.h"

#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketClock.h"
#include "core/trade/BrokerRecords.h"

#include <QDateTime>

namespace sim::trade {

void OrderListHandler::handle(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    uint32_t cursor = 0;
    r.read(4 + 8).read_u32(cursor);
    SimServer& server = session.server();
    std::vector<BrokerOrder> orders =
        BrokerStore(server.store())
            .orders(session.userId(), sim::market::hktDay(QDateTime::currentSecsSinceEpoch()));
    std::erase_if(orders, [](const BrokerOrder& o) { return o.status == kOrderDeleted; });
    if (!r.ok || cursor > orders.size()) cursor = uint32_t(orders.size());
    const uint32_t count = std::min<uint32_t>(kPageSize, uint32_t(orders.size()) - cursor);
    const uint32_t next = cursor + count >= orders.size() ? kLastPage : cursor + count;
    SimBody body(count * 160 + 32);
    body.w().write_u8(0).write_u64(0).write_u32(next).write_u32(count);
    for (uint32_t i = cursor; i < cursor + count; ++i)
        BrokerRecords::writeOrder(server, body.w(), orders[i]);
    session.reply(request, body.take());
}

} // namespace sim::trade
