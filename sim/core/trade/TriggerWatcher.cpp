/*
 * Drives conditional orders on each market tick and tells their owners what changed. onTick loads
 * every waiting order and expires the due ones. For each remaining order it compares the
 * instrument's last price with the trigger. A hit builds an ordinary order, runs it through
 * OrderRules, stores it, marks the trigger fired and matches the order at once. onTick pushes a
 * change through publish and writeRecord only after update has saved it.
 */
#include "core/trade/TriggerWatcher.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketClock.h"
#include "core/market/MarketFeed.h"
#include "core/trade/BrokerRecords.h"
#include "core/trade/OrderMatcher.h"
#include "core/trade/OrderRules.h"

#include <QDateTime>

namespace sim::trade {

void TriggerWatcher::writeRecord(SimServer& server, util_byteios& w, const TriggerOrder& t) {
    const int index = server.market().universe().indexOf(t.code);
    // A code missing from the universe gets an empty name instead of dropping the record.
    const std::string name = index < 0
                                 ? std::string()
                                 : server.market().universe().at(size_t(index)).traditionalName.toStdString();
    w.write_u64(t.triggerId).write_u8(t.isSell ? 1 : 0).write_u8(t.orderType).write_u8(t.notBigger ? 1 : 0);
    w.write_u32(t.triggerPrice).write_u64(uint64_t(t.expires)).write_u8(t.state).write_u64(t.firedOrderId);
    w.write_u64(uint64_t(t.firedAt)).write_str8(t.code.toStdString()).write_str8(name);
    w.write_u32(t.price).write_u64(t.quantity).write_u16(t.errorCode);
}

void TriggerWatcher::publish(SimServer& server, uint64_t userId, const std::vector<TriggerOrder>& orders) {
    if (orders.empty()) return;
    // The size hint allows 160 bytes per record plus 12 for the header (u64 0, u32 count).
    SimBody body(uint32_t(orders.size()) * 160 + 12);
    body.w().write_u64(0).write_u32(uint32_t(orders.size()));
    for (const TriggerOrder& t : orders)
        writeRecord(server, body.w(), t);
    const std::vector<uint8_t> push = body.take();
    // The same encoded body goes to every session of the account.
    for (SimSession* s : server.sessionsOf(userId))
        s->push(kPush, push);
}

void TriggerWatcher::onTick(SimServer& server, bool marketOpen) {
    TriggerStore store(server.store());
    BrokerStore books(server.store());
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    for (TriggerOrder& t : store.waiting()) {
        // Expiry is tested before the market and enabled checks, so a due order expires even while
        // trading is closed or while it is disabled. If update fails, the order stays waiting and
        // nothing is pushed.
        if (t.expires <= now) {
            t.state = kTriggerExpired;
            if (store.update(t)) publish(server, t.userId, {t});
            continue;
        }
        if (!marketOpen || !t.enabled) continue;
        const int index = server.market().universe().indexOf(t.code);
        if (index < 0) continue;
        const uint32_t last = server.market().simulation().quote(size_t(index)).last;
        // With a trigger of 1000, a not-bigger order fires at a last price of 990 or 1000 and
        // skips 1010. Any other order fires at 1000 or 1010 and skips 990.
        if (t.notBigger ? last > t.triggerPrice : last < t.triggerPrice) continue;

        BrokerOrder order;
        order.userId = t.userId;
        order.isSell = t.isSell;
        order.orderType = t.orderType;
        order.code = t.code;
        order.price = t.price;
        order.quantity = t.quantity;
        order.created = now;
        order.day = sim::market::hktDay(now);
        // Set before the rules run, so a refused order also records when it was tried.
        t.firedAt = now;
        if (const uint16_t error = OrderRules::check(server, order)) {
            t.state = kTriggerFailed;
            t.errorCode = error;
            if (store.update(t)) publish(server, t.userId, {t});
            continue;
        }
        // If the order cannot be stored, the trigger stays waiting and is tried again on the next
        // tick.
        if (!books.insertOrder(order)) continue;
        t.state = kTriggerFired;
        t.firedOrderId = order.orderId;
        if (!store.update(t)) continue;
        simLog("conditional order %llu fired: order %llu", static_cast<unsigned long long>(t.triggerId),
               static_cast<unsigned long long>(order.orderId));
        publish(server, t.userId, {t});
        // Matching comes only after the fired state is saved and pushed. The order and any trades
        // then go out through the broker records.
        const std::vector<BrokerTrade> trades = OrderMatcher::matchNow(server, order);
        BrokerRecords::publish(server, t.userId, {order}, trades);
    }
}

} // namespace sim::trade
