/*
 * Lists, places, changes and switches the account's conditional orders. Placing and changing read
 * the request into a TriggerOrder and run a local check of the stock, order type, expiry, lot and
 * the tick steps of both prices. They then insert or update the order in the trigger store. A
 * refusal at any step returns before the store is written. Each success is answered first and then
 * published through the trigger watcher. Every action except listing needs the trading password to
 * have been given in this session.
 */
#include "core/trade/TriggerOrderHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"
#include "core/trade/BrokerRecords.h"
#include "core/trade/ErrorTable.h"
#include "core/trade/ListPage.h"
#include "core/trade/TriggerWatcher.h"

#include <QDateTime>

namespace sim::trade {

namespace {

// Lot, price steps and expiry; money and shares are checked when it fires.
uint16_t check(SimServer& server, const TriggerOrder& t) {
    using namespace sim::market;
    const int index = server.market().universe().indexOf(t.code);
    if (index < 0) return kErrorUnknownStock;
    const SimStock& stock = server.market().universe().at(size_t(index));
    const SpreadTable& table = spreadTable(stock.spreadKey);
    // Expiry must be strictly later than the current second, so an expiry equal to now is refused.
    if (t.orderType > 1 || t.expires <= QDateTime::currentSecsSinceEpoch()) return kErrorBadOrder;
    // Example with a 500-share lot: 1500 passes, while 1250 or 0 is an odd lot. A stock with lot 0
    // refuses every quantity.
    if (t.quantity == 0 || stock.boardLot == 0 || t.quantity % stock.boardLot != 0) return kErrorOddLot;
    // The trigger price and the limit price must both lie in range and on a step of the same
    // stock's table.
    for (const uint32_t price : {t.price, t.triggerPrice}) {
        if (price < kMinPrice || price > kMaxPrice) return kErrorPriceOutOfRange;
        if (!isOnTick(table, price)) return kErrorPriceNotOnTick;
    }
    return 0;
}

} // namespace

void TriggerOrderHandler::list(SimSession& session, const SimRequest& request) {
    const std::vector<TriggerOrder> orders = TriggerStore(session.server().store()).list(session.userId());
    answerListPage(session, request, orders, 160, &TriggerWatcher::writeRecord);
}

void TriggerOrderHandler::place(SimSession& session, const SimRequest& request) {
    if (!session.tradingUnlocked()) {
        BrokerRecords::refuseOrder(session, request, kErrorTradingPasswordNeeded);
        return;
    }
    util_byteios r = request.reader();
    r.read(4 + 8); // counter and user ID, checked by the session
    uint8_t sell = 0, type = 0, notBigger = 0;
    uint64_t expires = 0;
    std::string code;
    TriggerOrder t;
    // Fields are read in the order the header gives; the trailing u8 is not read.
    r.read_u8(sell)
        .read_u8(type)
        .read_u8(notBigger)
        .read_u32(t.triggerPrice)
        .read_u64(expires)
        .read_str8(code);
    r.read_u64(t.quantity).read_u32(t.price);
    if (!r.ok) {
        BrokerRecords::refuseOrder(session, request, kErrorBadOrder);
        return;
    }
    t.userId = session.userId();
    t.isSell = sell != 0;
    t.orderType = type;
    // Only the byte value 1 sets not-bigger; any other value clears it.
    t.notBigger = notBigger == 1;
    t.expires = int64_t(expires);
    t.code = QString::fromStdString(code);
    SimServer& server = session.server();
    TriggerStore store(server.store());
    if (const uint16_t error = check(server, t)) {
        BrokerRecords::refuseOrder(session, request, error);
        return;
    }
    // An order the store does not take is answered as a bad order, after it has passed the check.
    if (!store.insert(t)) {
        BrokerRecords::refuseOrder(session, request, kErrorBadOrder);
        return;
    }
    SimBody body(200);
    body.w().write_u8(0).write_u64(0);
    // The reply carries the record as built here from the request.
    TriggerWatcher::writeRecord(server, body.w(), t);
    session.reply(request, body.take());
    TriggerWatcher::publish(server, t.userId, {t});
}

void TriggerOrderHandler::change(SimSession& session, const SimRequest& request) {
    if (!session.tradingUnlocked()) {
        BrokerRecords::answerOrderAction(session, request, kErrorTradingPasswordNeeded);
        return;
    }
    util_byteios r = request.reader();
    r.read(4 + 8); // counter and user ID, checked by the session
    uint64_t id = 0, expires = 0, quantity = 0;
    uint8_t notBigger = 0;
    uint32_t triggerPrice = 0, price = 0;
    r.read_u64(id)
        .read_u8(notBigger)
        .read_u32(triggerPrice)
        .read_u64(expires)
        .read_u64(quantity)
        .read_u32(price);
    if (!r.ok) {
        BrokerRecords::answerOrderAction(session, request, kErrorBadOrder);
        return;
    }
    SimServer& server = session.server();
    TriggerStore store(server.store());
    // Only a waiting order may change. A missing one is answered as no such order, and one in any
    // other state as not changeable.
    std::optional<TriggerOrder> t = store.find(session.userId(), id);
    if (!t || t->state != kTriggerWaiting) {
        BrokerRecords::answerOrderAction(session, request, t ? kErrorOrderNotChangeable : kErrorNoSuchOrder);
        return;
    }
    // Side, stock and order type stay as stored; only not-bigger and the four figures come from
    // the request.
    t->notBigger = notBigger == 1;
    t->triggerPrice = triggerPrice;
    t->expires = int64_t(expires);
    t->quantity = quantity;
    t->price = price;
    // The stored error code is cleared because the new figures are checked again.
    t->errorCode = 0;
    // The figures were changed only on the local copy, so a failed check leaves the stored order
    // as it was.
    if (const uint16_t error = check(server, *t)) {
        BrokerRecords::answerOrderAction(session, request, error);
        return;
    }
    if (!store.update(*t)) {
        BrokerRecords::answerOrderAction(session, request, kErrorBadOrder);
        return;
    }
    BrokerRecords::answerOrderAction(session, request, 0);
    TriggerWatcher::publish(server, t->userId, {*t});
}

void TriggerOrderHandler::setting(SimSession& session, const SimRequest& request) {
    if (!session.tradingUnlocked()) {
        BrokerRecords::answerOrderAction(session, request, kErrorTradingPasswordNeeded);
        return;
    }
    util_byteios r = request.reader();
    r.read(4 + 8); // counter and user ID, checked by the session
    uint64_t id = 0;
    uint8_t action = 0, all = 0;
    r.read_u64(id).read_u8(action).read_u8(all);
    // Action numbers above 3 are refused before any order is read.
    if (!r.ok || action > 3) {
        BrokerRecords::answerOrderAction(session, request, kErrorBadOrder);
        return;
    }
    SimServer& server = session.server();
    TriggerStore store(server.store());
    std::vector<TriggerOrder> targets;
    if (all)
        targets = store.list(session.userId());
    else if (std::optional<TriggerOrder> one = store.find(session.userId(), id))
        targets.push_back(*one);
    std::vector<TriggerOrder> changed;
    for (TriggerOrder& t : targets) {
        bool fits = false;
        // Cancel and delete both mark the order deleted; they fit any order not yet deleted.
        if (action == 0 || action == 3) {
            fits = t.state != kTriggerDeleted;
            t.state = kTriggerDeleted;
        } else if (t.state == kTriggerWaiting && t.enabled == (action == 1)) {
            fits = true;
            t.enabled = action == 2;
        }
        // An order counts as changed only when the store also takes the update.
        if (fits && store.update(t)) changed.push_back(t);
    }
    // For a single ID, both a missing order and an action that does not fit are answered as no
    // such order.
    if (!all && changed.empty()) {
        BrokerRecords::answerOrderAction(session, request, kErrorNoSuchOrder);
        return;
    }
    BrokerRecords::answerOrderAction(session, request, 0);
    // With all set, the changed list given to the publisher may be empty.
    TriggerWatcher::publish(server, session.userId(), changed);
}

} // namespace sim::trade
