/*
 * Answers the balance history queries 4041–4043 from stored daily snapshots. Each handler first
 * reads the request's times. It then stores a fresh snapshot of today through saveToday, so today
 * is always present, and reads the range it needs from BalanceStore. Thousandths become whole
 * dollars through wholeDollars. saveToday values each held position at the market price and writes
 * the day in one database transaction.
 */
#include "core/trade/BalanceHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/CandleHistory.h"
#include "core/market/MarketClock.h"
#include "core/market/MarketFeed.h"
#include "core/trade/BalanceStore.h"
#include "core/trade/BrokerStore.h"
#include "core/trade/HistoryHandler.h"

#include <QDateTime>
#include <QSqlDatabase>

#include <algorithm>
#include <limits>
#include <optional>

namespace sim::trade {

using sim::market::hktDay;

namespace {

constexpr uint32_t kMaxEntrySize = 600; // fixed fields plus two short texts

int64_t dayOf(uint64_t time) {
    // Times are capped at 2^40 seconds before the conversion to int64_t, so a client value above
    // INT64_MAX cannot turn into a negative time.
    constexpr uint64_t kLatest = uint64_t(1) << 40; // far beyond any real date
    return hktDay(int64_t(std::min(time, kLatest)));
}

// The one time field of 4042 and 4043, or the two of 4041; nothing when cut short (answered).
std::optional<std::pair<uint64_t, uint64_t>> readTimes(SimSession& session, const SimRequest& request,
                                                       bool two) {
    util_byteios r = request.reader();
    uint64_t first = 0, second = 0;
    // The four leading bytes and the user ID are skipped; every handler uses the session's own
    // user instead.
    r.read(4 + 8).read_u64(first);
    if (two) r.read_u64(second);
    if (r.ok) return std::make_pair(first, second);
    HistoryHandler::refuse(session, request, "cut short");
    return std::nullopt;
}

void writeI64(util_byteios& w, int64_t value) {
    w.write_u64(uint64_t(value));
}

std::string nameOf(SimServer& server, const QString& code) {
    const sim::market::StockUniverse& universe = server.market().universe();
    const int index = universe.indexOf(code);
    return index < 0 ? std::string() : universe.at(size_t(index)).traditionalName.toStdString();
}

// Today's snapshot is refreshed first, so every account has at least that one.
void refreshToday(SimSession& session) {
    if (!BalanceHandler::saveToday(session.server(), session.userId()))
        simLog("%s: today's balance could not be stored", qPrintable(session.peer()));
}

} // namespace

int64_t BalanceHandler::wholeDollars(int64_t thousandths) {
    // Integer division truncates toward zero, so negatives are rounded by their magnitude: 1500
    // gives 2, 1499 gives 1, −1500 gives −2.
    return thousandths >= 0 ? (thousandths + 500) / 1000 : -((-thousandths + 500) / 1000);
}

bool BalanceHandler::saveToday(SimServer& server, uint64_t userId) {
    BrokerStore books(server.store());
    BalanceStore balances(server.store());
    const std::optional<BrokerAccount> account = books.account(userId);
    // Returns false without storing anything when the user has no broker account.
    if (!account) return false;
    const int64_t today = hktDay(QDateTime::currentSecsSinceEpoch());
    sim::market::MarketFeed& market = server.market();
    BalanceDay snapshot{today, account->cash(), 0, false};
    std::vector<BalanceHolding> holdings;
    for (const BrokerPosition& p : books.positions(userId)) {
        // Empty or short positions are left out; a code missing from the universe is still listed,
        // with value 0.
        if (p.quantity <= 0) continue;
        const int index = market.universe().indexOf(p.code);
        int64_t value = 0;
        if (index >= 0) {
            const sim::market::StockQuote& q = market.simulation().quote(size_t(index));
            // Priced at the last trade, or at the previous close before today's first trade: 400
            // shares at 350000 thousandths are worth 140000000 thousandths, 140000 dollars.
            value = p.quantity * int64_t(q.last ? q.last : q.previousClose);
        }
        holdings.push_back({p.code, p.quantity, value});
        snapshot.positionValue += value;
    }
    // The day is marked modified when it has any trade or cash movement, which 4042 reports per
    // day.
    snapshot.modified = !books.trades(userId, today).empty() || !balances.movements(userId, today).empty();
    QSqlDatabase db = QSqlDatabase::database(server.store().connectionName(), false);
    // The snapshot and its holdings are written in one transaction; a failed save or commit rolls
    // back and returns false.
    if (!db.transaction()) return false;
    if (!balances.saveDays(userId, {{snapshot, holdings}}) || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

void BalanceHandler::summary(SimSession& session, const SimRequest& request) {
    const auto times = readTimes(session, request, true);
    if (!times) return;
    refreshToday(session);
    const BalanceStore balances(session.server().store());
    constexpr int64_t kAll = std::numeric_limits<int64_t>::max();
    // This first query covers every stored day only to list the years; the reply's days come from
    // the requested range.
    std::vector<int64_t> all;
    for (const BalanceDay& d : balances.days(session.userId(), -kAll, kAll))
        all.push_back(d.day);
    const std::vector<uint16_t> years = HistoryHandler::yearsOf(all);
    // The year count is a single byte, so at most 255 years are sent.
    const size_t yearCount = std::min<size_t>(years.size(), 255);
    const std::vector<BalanceDay> days =
        balances.days(session.userId(), dayOf(times->first), dayOf(times->second));

    SimBody body(uint32_t(32 + yearCount * 2 + days.size() * 16));
    util_byteios& w = body.w();
    w.write_u8(0).write_u64(0).write_u8(uint8_t(yearCount));
    for (size_t i = 0; i < yearCount; ++i)
        w.write_u16(years[i]);
    w.write_u32(uint32_t(days.size()));
    for (const BalanceDay& d : days) {
        w.write_u64(HistoryHandler::wireTime(d.day));
        writeI64(w, wholeDollars(d.cash + d.positionValue));
    }
    session.reply(request, body.take());
}

void BalanceHandler::month(SimSession& session, const SimRequest& request) {
    const auto times = readTimes(session, request, false);
    if (!times) return;
    refreshToday(session);
    const int64_t day = dayOf(times->first);
    const std::vector<BalanceDay> days =
        BalanceStore(session.server().store())
            .days(session.userId(), sim::market::periodStartDay(day, sim::market::kCandleMonth),
                  sim::market::nextPeriodStartDay(day, sim::market::kCandleMonth) - 1);
    const size_t count = std::min<size_t>(days.size(), 255);

    SimBody body(uint32_t(16 + count * 25));
    util_byteios& w = body.w();
    w.write_u8(0).write_u64(0).write_u8(uint8_t(count));
    for (size_t i = 0; i < count; ++i) {
        const BalanceDay& d = days[i];
        w.write_u64(HistoryHandler::wireTime(d.day));
        writeI64(w, wholeDollars(d.positionValue));
        writeI64(w, wholeDollars(d.cash));
        w.write_u8(d.modified ? 1 : 0);
    }
    session.reply(request, body.take());
}

void BalanceHandler::day(SimSession& session, const SimRequest& request) {
    const auto times = readTimes(session, request, false);
    if (!times) return;
    refreshToday(session);
    SimServer& server = session.server();
    const uint64_t user = session.userId();
    const BalanceStore balances(server.store());
    const int64_t day = dayOf(times->first);
    // Falls back to the latest snapshot on or before the day; with none at all, the request is
    // refused.
    const std::optional<BalanceDay> snapshot = balances.dayAtOrBefore(user, day);
    if (!snapshot) {
        HistoryHandler::refuse(session, request, "no balance on or before that day");
        return;
    }
    const std::vector<BalanceHolding> holdings = balances.holdings(user, snapshot->day);
    // A day without its own snapshot (weekend, holiday) carries the last one, nothing happened on it.
    std::vector<CashMovement> movements;
    std::vector<BrokerTrade> trades;
    if (snapshot->day == day) {
        movements = balances.movements(user, day);
        trades = BrokerStore(server.store()).trades(user, day);
    }

    // Holdings and trades are budgeted at kMaxEntrySize each, and movements at 17 bytes (u64, u8,
    // i64).
    SimBody body(uint32_t(64 + holdings.size() * kMaxEntrySize + movements.size() * 17 +
                          trades.size() * kMaxEntrySize));
    util_byteios& w = body.w();
    // The reply carries the requested day's time even when the snapshot comes from an earlier day.
    w.write_u8(0).write_u64(0).write_u64(HistoryHandler::wireTime(day));
    writeI64(w, wholeDollars(snapshot->cash));
    w.write_u32(uint32_t(holdings.size()));
    for (const BalanceHolding& h : holdings) {
        // A code not in the universe gets an empty name.
        w.write_str8(h.code.toStdString()).write_str8(nameOf(server, h.code)).write_u64(uint64_t(h.quantity));
        writeI64(w, wholeDollars(h.value));
    }
    w.write_u32(uint32_t(movements.size()));
    for (const CashMovement& m : movements) {
        w.write_u64(0).write_u8(m.direction);
        writeI64(w, wholeDollars(m.amount));
    }
    w.write_u32(uint32_t(trades.size()));
    for (const BrokerTrade& t : trades) {
        w.write_u64(0).write_u8(t.isSell ? 1 : 0);
        w.write_str8(t.code.toStdString()).write_str8(nameOf(server, t.code)).write_u64(t.quantity);
    }
    session.reply(request, body.take());
}

} // namespace sim::trade
