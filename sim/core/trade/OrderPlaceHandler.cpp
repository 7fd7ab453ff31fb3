/*
 * Places a new order once trading is unlocked. It reads side, type, code, quantity and price, and
 * stamps the order with its creation time and market day. After OrderRules accepts it, the order
 * is stored. The reply carries the stored order record. Immediate matching and the pushes from
 * publish follow the reply.
 */
#include "core/trade/OrderPlaceHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketClock.h"
#include "core/trade/BrokerRecords.h"
#include "core/trade/ErrorTable.h"
#include "core/trade/OrderMatcher.h"
#include "core/trade/OrderRules.h"

#include <QDateTime>

namespace sim::trade {

void OrderPlaceHandler::handle(SimSession& session, const SimRequest& request) {
    if (!session.tradingUnlocked()) {
        BrokerRecords::refuseOrder(session, request, kErrorTradingPasswordNeeded);
        return;
    }
    util_byteios r = request.reader();
    // Both fields are skipped here; the session checks them.
    r.read(4 + 8); // counter and user ID, checked by the session
    uint8_t sell = 0, type = 0;
    std::string code;
    uint64_t quantity = 0;
    uint32_t price = 0;
    r.read_u8(sell).read_u8(type).read_str8(code).read_u64(quantity).read_u32(price);
    if (!r.ok) {
        BrokerRecords::refuseOrder(session, request, kErrorBadOrder);
        return;
    }
    BrokerOrder order;
    order.userId = session.userId();
    order.isSell = sell != 0;
    order.orderType = type;
    order.code = QString::fromStdString(code);
    order.quantity = quantity;
    order.price = price;
    order.created = QDateTime::currentSecsSinceEpoch();
    // The market-clock day is what places the order in today's list that the order list handler
    // reads.
    order.day = sim::market::hktDay(order.created);
    SimServer& server = session.server();
    // Any non-zero code is sent back unchanged, and nothing is stored.
    if (const uint16_t error = OrderRules::check(server, order)) {
        BrokerRecords::refuseOrder(session, request, error);
        return;
    }
    BrokerStore books(server.store());
    if (!books.insertOrder(order)) {
        BrokerRecords::refuseOrder(session, request, kErrorBadOrder);
        return;
    }
    simLog("%s: order %llu placed: %s %llu %s at %u", qPrintable(session.peer()),
           static_cast<unsigned long long>(order.orderId), order.isSell ? "sell" : "buy",
           static_cast<unsigned long long>(order.quantity), code.c_str(), order.price);
    SimBody body(200);
    // The record written is the order as placed, before any fill. Fills reach the client through
    // the pushes below.
    body.w().write_u8(0).write_u64(0);
    BrokerRecords::writeOrder(server, body.w(), order);
    session.reply(request, body.take());

    // Fills change the order in place, so publish sends its updated state along with the trades.
    const std::vector<BrokerTrade> trades = OrderMatcher::matchNow(server, order);
    BrokerRecords::publish(server, order.userId, {order}, trades);
}

} // namespace sim::trade
