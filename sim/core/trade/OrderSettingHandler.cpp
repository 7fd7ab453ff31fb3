/*
 * Carries out cancel, deactivate, activate or delete on one order of the account, or on each of
 * the account's orders for the day that hktDay gives for now. A helper checks whether the action
 * fits each order's state and edits the copy; only copies the store accepts count as changed. The
 * reply is sent before any matching. Activated orders are then matched straight away, and the
 * changed orders and any trades are published to the account.
 */
#include "core/trade/OrderSettingHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketClock.h"
#include "core/trade/BrokerRecords.h"
#include "core/trade/ErrorTable.h"
#include "core/trade/OrderMatcher.h"

#include <QDateTime>

namespace sim::trade {

namespace {

// Applies an action to an order; false when it does not fit the order's state.
bool apply(BrokerOrder& order, uint8_t action) {
    // Cancel and the two enable toggles need a working order. Delete fits any status except one
    // that is already deleted.
    switch (action) {
    case OrderSettingHandler::kCancel:
        if (!order.working()) return false;
        order.status = kOrderCancelled;
        return true;
    case OrderSettingHandler::kDeactivate:
        if (!order.working() || !order.enabled) return false;
        order.enabled = false;
        return true;
    case OrderSettingHandler::kActivate:
        if (!order.working() || order.enabled) return false;
        order.enabled = true;
        return true;
    case OrderSettingHandler::kDelete:
        if (order.status == kOrderDeleted) return false;
        order.status = kOrderDeleted;
        return true;
    default:
        return false;
    }
}

} // namespace

void OrderSettingHandler::handle(SimSession& session, const SimRequest& request) {
    if (!session.tradingUnlocked()) {
        BrokerRecords::answerOrderAction(session, request, kErrorTradingPasswordNeeded);
        return;
    }
    util_byteios r = request.reader();
    r.read(4 + 8); // counter and user ID, checked by the session
    uint64_t orderId = 0;
    uint8_t action = 0, all = 0;
    r.read_u64(orderId).read_u8(action).read_u8(all);
    // Action numbers above kDelete are refused before any order is read.
    if (!r.ok || action > kDelete) {
        BrokerRecords::answerOrderAction(session, request, kErrorBadOrder);
        return;
    }
    SimServer& server = session.server();
    BrokerStore books(server.store());
    std::vector<BrokerOrder> targets;
    if (all) {
        targets = books.orders(session.userId(), sim::market::hktDay(QDateTime::currentSecsSinceEpoch()));
    } else if (const std::optional<BrokerOrder> one = books.order(session.userId(), orderId)) {
        targets.push_back(*one);
    }
    std::vector<BrokerOrder> changed;
    for (BrokerOrder& order : targets) {
        if (!apply(order, action)) continue;
        // A changed order carries no earlier error code.
        order.errorCode = 0;
        // An order the store does not take is left out of both the reply and the push.
        if (books.updateOrder(order)) changed.push_back(order);
    }
    // For a single order, an action that does not fit, such as cancelling an already-cancelled
    // order, is answered the same as a missing order.
    if (!all && changed.empty()) {
        BrokerRecords::answerOrderAction(session, request, kErrorNoSuchOrder);
        return;
    }
    BrokerRecords::answerOrderAction(session, request, 0);
    std::vector<BrokerTrade> trades;
    // Only activation can make an order tradable again, so only then is each changed order matched
    // at once, after the reply has gone out.
    if (action == kActivate)
        for (BrokerOrder& order : changed)
            for (const BrokerTrade& t : OrderMatcher::matchNow(server, order))
                trades.push_back(t);
    if (!changed.empty()) BrokerRecords::publish(server, session.userId(), changed, trades);
}

} // namespace sim::trade
