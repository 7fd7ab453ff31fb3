/*
 * Changes an order's quantity and price once trading is unlocked. The order must be working, or
 * cancelled with nothing filled, and the new quantity must exceed what is already filled. The
 * changed copy clears its error code and gets rechecked by OrderRules before it is stored. The
 * success answer goes out before matching, so the pushes from publish follow the reply.
 */
#include "core/trade/OrderChangeHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/trade/BrokerRecords.h"
#include "core/trade/ErrorTable.h"
#include "core/trade/OrderMatcher.h"
#include "core/trade/OrderRules.h"

namespace sim::trade {

void OrderChangeHandler::handle(SimSession& session, const SimRequest& request) {
    if (!session.tradingUnlocked()) {
        BrokerRecords::answerOrderAction(session, request, kErrorTradingPasswordNeeded);
        return;
    }
    util_byteios r = request.reader();
    r.read(4 + 8); // counter and user ID, checked by the session
    uint64_t orderId = 0, quantity = 0;
    uint32_t price = 0;
    r.read_u64(orderId).read_u64(quantity).read_u32(price);
    if (!r.ok) {
        BrokerRecords::answerOrderAction(session, request, kErrorBadOrder);
        return;
    }
    SimServer& server = session.server();
    BrokerStore books(server.store());
    const std::optional<BrokerOrder> current = books.order(session.userId(), orderId);
    if (!current) {
        BrokerRecords::answerOrderAction(session, request, kErrorNoSuchOrder);
        return;
    }
    // A cancelled order with nothing filled may be revived. Once anything has filled, a cancelled
    // order stays final.
    const bool revivable = current->status == kOrderCancelled && current->filled == 0;
    if (!current->working() && !revivable) {
        BrokerRecords::answerOrderAction(session, request, kErrorOrderNotChangeable);
        return;
    }
    // The quantity includes filled shares. With 300 filled, 300 is refused and 400 leaves 100 to
    // fill.
    if (quantity <= current->filled) {
        BrokerRecords::answerOrderAction(session, request, kErrorOrderNotChangeable);
        return;
    }
    BrokerOrder next = *current;
    next.quantity = quantity;
    next.price = price;
    next.errorCode = 0;
    if (revivable) next.status = kOrderWaiting;
    // The lot rule applies to what is still to be filled as much as to the whole.
    if (const uint16_t error = OrderRules::check(server, next, current->working() ? &*current : nullptr)) {
        BrokerRecords::answerOrderAction(session, request, error);
        return;
    }
    if (!books.updateOrder(next)) {
        BrokerRecords::answerOrderAction(session, request, kErrorBadOrder);
        return;
    }
    BrokerRecords::answerOrderAction(session, request, 0);
    // matchNow may fill some or all of the order in place, so publish sends the updated order.
    const std::vector<BrokerTrade> trades = OrderMatcher::matchNow(server, next);
    BrokerRecords::publish(server, next.userId, {next}, trades);
}

} // namespace sim::trade
