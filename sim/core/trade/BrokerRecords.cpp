/*
 * Encodes the broker's account, order and trade records into binary bodies with util_byteios and
 * sends them to a user's sessions. accountRecord joins the stored account, positions and open
 * orders from BrokerStore with live quotes and names from the market feed; writeOrder and
 * writeTrade append single records into a writer the caller owns. publish is the outgoing path
 * after a change, encoding each body once and pushing the same bytes to each session, while
 * answerOrderAction and refuseOrder answer a single request.
 */
#include "core/trade/BrokerRecords.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"

#include <bit>

namespace sim::trade {

namespace {

// Bytes go out lowest first whatever the host byte order: 1.0, whose bits are 0x3FF0000000000000,
// is written as 00 00 00 00 00 00 F0 3F.
void writeDoubleLe(util_byteios& w, double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(bits >> (8 * i));
    w.write(bytes, 8);
}

// Negative values keep their two's-complement bits: -1 goes out as eight 0xFF bytes.
void writeI64(util_byteios& w, int64_t value) {
    w.write_u64(uint64_t(value));
}

// nullptr when the code is not in the market universe, so callers must check before reading the
// quote.
const sim::market::StockQuote* quoteOf(SimServer& server, const QString& code) {
    sim::market::MarketFeed& market = server.market();
    const int index = market.universe().indexOf(code);
    return index < 0 ? nullptr : &market.simulation().quote(size_t(index));
}

// An unknown code gives an empty name rather than failing the record.
std::string nameOf(SimServer& server, const QString& code) {
    const int index = server.market().universe().indexOf(code);
    return index < 0 ? std::string()
                     : server.market().universe().at(size_t(index)).traditionalName.toStdString();
}

} // namespace

// books.account creates a default account and applies the day roll when needed, so reading the
// record can write to the broker tables; an empty vector comes back only when that step fails.
std::vector<uint8_t> BrokerRecords::accountRecord(SimServer& server, uint64_t userId) {
    BrokerStore books(server.store());
    const std::optional<BrokerAccount> account = books.account(userId);
    if (!account) return {};
    const std::optional<SimAccount> holder = server.store().account(userId);
    const std::vector<BrokerPosition> positions = books.positions(userId);
    const int64_t frozen = books.frozenCash(userId);

    struct Row {
        const BrokerPosition* position;
        int64_t sellable;
        int64_t lastDayValue;
        uint32_t nominal;
    };
    std::vector<Row> rows;
    int64_t openMarketValue = 0;
    for (const BrokerPosition& p : positions) {
        const sim::market::StockQuote* q = quoteOf(server, p.code);
        // Shares held at the day's open: 1000 now, with 400 bought and 100 sold today, gives 1000
        // - 400 + 100 = 700, valued at the previous close. Without a quote both this value and the
        // nominal price are 0.
        const int64_t openQuantity = p.quantity - p.todayBuyQuantity + p.todaySellQuantity;
        const int64_t lastDayValue = q ? openQuantity * int64_t(q->previousClose) : 0;
        openMarketValue += lastDayValue;
        // Sellable is what is held less what working sell orders already claim, floored at 0: 1000
        // held with 1200 on sale gives 0. Each Row points into positions, which is not changed
        // after this loop.
        rows.push_back({&p, std::max<int64_t>(0, p.quantity - books.sharesOnSale(userId, p.code)),
                        lastDayValue, q ? q->last : 0});
    }

    SimBody body(uint32_t(200 + rows.size() * 160));
    util_byteios& w = body.w();
    w.write_u64(userId).write_u8(holder ? holder->userState : 0).write_u8(account->accountType);
    writeI64(w, account->creditLine);
    writeDoubleLe(w, account->cashFactor);
    writeDoubleLe(w, account->positionFactor);
    writeI64(w, openMarketValue);
    writeI64(w, account->openCash);
    // Withdrawable cash subtracts frozenCash, the price times unfilled shares of working buy
    // orders, and is never written below 0.
    writeI64(w, std::max<int64_t>(0, account->cash() - frozen));
    writeI64(w, frozen);
    writeI64(w, account->openCash);
    writeI64(w, account->todayBuy);
    writeI64(w, account->todaySell);
    writeI64(w, account->todayWithdraw);
    w.write_u32(uint32_t(rows.size()));
    for (const Row& r : rows) {
        const BrokerPosition& p = *r.position;
        w.write_str8(p.code.toStdString()).write_str8(nameOf(server, p.code));
        for (const int64_t v : {p.quantity, r.sellable, p.totalCost, p.totalSales, p.todayBuyQuantity,
                                p.todayBuyValue, p.todaySellQuantity, p.todaySellValue, r.lastDayValue})
            writeI64(w, v);
        w.write_u32(r.nominal);
        writeDoubleLe(w, account->isMargin() ? kMarginRatio : 0.0);
    }
    return body.take();
}

void BrokerRecords::answerOrderAction(SimSession& session, const SimRequest& request, uint16_t errorCode) {
    // Only refusals are logged; any nonzero error turns the result byte into 255.
    if (errorCode)
        simLog("%s: request %u refused with error %u", qPrintable(session.peer()), request.command(),
               errorCode);
    SimBody body(24);
    body.w().write_u8(errorCode ? 255 : 0).write_u64(0).write_u64(0).write_u16(errorCode);
    session.reply(request, body.take());
}

void BrokerRecords::refuseOrder(SimSession& session, const SimRequest& request, uint16_t errorCode) {
    // Always logs and always reports 255; the body has one unused u64 where answerOrderAction has
    // two.
    simLog("%s: order %u refused with error %u", qPrintable(session.peer()), request.command(), errorCode);
    SimBody body(16);
    body.w().write_u8(255).write_u64(0).write_u16(errorCode);
    session.reply(request, body.take());
}

void BrokerRecords::writeOrder(SimServer& server, util_byteios& w, const BrokerOrder& o) {
    w.write_u64(o.orderId).write_u8(o.isSell ? 1 : 0).write_u8(o.orderType);
    w.write_str8(o.code.toStdString()).write_str8(nameOf(server, o.code));
    w.write_u32(o.price).write_u64(o.quantity).write_u64(o.filled);
    w.write_u8(o.enabled ? 1 : 0).write_u8(o.status).write_u64(uint64_t(o.created)).write_u64(0);
    w.write_u16(o.errorCode);
}

void BrokerRecords::writeTrade(SimServer& server, util_byteios& w, const BrokerTrade& t) {
    w.write_u64(t.orderId).write_u64(0).write_u64(0).write_u64(t.tradeId).write_u8(t.isSell ? 1 : 0);
    w.write_str8(t.code.toStdString()).write_str8(nameOf(server, t.code));
    w.write_u32(t.price).write_u64(t.quantity).write_u64(uint64_t(t.created));
    // The exchange's own participant stands in as the counterparty.
    w.write_u32(9999).write_str8("HKEX");
}

void BrokerRecords::publish(SimServer& server, uint64_t userId, const std::vector<BrokerOrder>& orders,
                            const std::vector<BrokerTrade>& trades) {
    const std::vector<SimSession*> sessions = server.sessionsOf(userId);
    // With no session listening nothing is encoded and the stores are not read.
    if (sessions.empty()) return;
    std::vector<uint8_t> orderPush, tradePush;
    if (!orders.empty()) {
        SimBody body(uint32_t(orders.size()) * 160 + 12);
        body.w().write_u64(0).write_u32(uint32_t(orders.size()));
        for (const BrokerOrder& o : orders)
            writeOrder(server, body.w(), o);
        orderPush = body.take();
    }
    if (!trades.empty()) {
        SimBody body(uint32_t(trades.size()) * 200 + 12);
        body.w().write_u64(0).write_u32(uint32_t(trades.size()));
        for (const BrokerTrade& t : trades)
            writeTrade(server, body.w(), t);
        tradePush = body.take();
    }
    // Built after the order and trade bodies, it shows the books as they stand now, and it is left
    // out of the pushes when empty.
    const std::vector<uint8_t> account = accountRecord(server, userId);
    for (SimSession* s : sessions) {
        if (!orderPush.empty()) s->push(kOrderPush, orderPush);
        if (!tradePush.empty()) s->push(kTradePush, tradePush);
        if (!account.empty()) s->push(kAccountPush, account);
    }
}

} // namespace sim::trade
