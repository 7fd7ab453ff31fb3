/*
 * Serves the paged order and trade history requests. serve() parses the query, period() turns the
 * client's midnights into Hong Kong day ranges, selectDays() picks which days' records go out, and
 * answer() writes one page. The two public handlers differ only in the BrokerStore queries and the
 * record writer they pass in. Every request reads the store again and rebuilds the full record
 * list; paging only slices that list.
 */
#include "core/trade/HistoryHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/CandleHistory.h"
#include "core/market/MarketClock.h"
#include "core/trade/BrokerRecords.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <type_traits>

namespace sim::trade {

using sim::market::hktDay;

namespace {

// A record's largest size: fixed fields plus two short texts.
constexpr uint32_t kMaxRecordSize = 600;

// Request times are the client's local midnights, UTC-4 to UTC+11: four hours later is always
// inside the Hong Kong day of the same date.
int64_t clientDay(uint64_t time) {
    constexpr uint64_t kLatest = uint64_t(1) << 40; // far beyond any real date, keeps the sum in range
    // Example: a client at UTC+11 sends its midnight, which is 21:00 Hong Kong on the previous
    // date; four hours later is 01:00 Hong Kong on the client's date.
    return hktDay(int64_t(std::min(time, kLatest)) + 4 * 3600);
}

int64_t monthStart(int64_t day) {
    return sim::market::periodStartDay(day, sim::market::kCandleMonth);
}

int64_t monthEnd(int64_t day) {
    // The day before the next month starts, so the last day of day's month.
    return sim::market::nextPeriodStartDay(day, sim::market::kCandleMonth) - 1;
}

struct Query {
    uint64_t start = 0, end = 0;
    uint8_t monthFlag = 0;
    uint32_t page = 0;
};

template <class Record>
void answer(SimSession& session, const SimRequest& request, const Query& query,
            const std::vector<uint16_t>& years, const std::vector<int64_t>& days,
            const std::vector<Record>& records, const uint64_t* total,
            void (*write)(SimServer&, util_byteios&, const Record&)) {
    // A configured page size of 0 is treated as 1.
    const uint64_t size = std::max<uint32_t>(1, session.server().config().historyPageSize);
    // Example: with 25 records and size 10, page 2 gives first 20, last 25 and next kLastPage;
    // page 5 gives first = last = 25, an empty page that is also marked last.
    const uint64_t first = std::min<uint64_t>(uint64_t(query.page) * size, records.size());
    const uint64_t last = std::min<uint64_t>(first + size, records.size());
    const uint32_t next = last < records.size() ? query.page + 1 : HistoryHandler::kLastPage;
    // The year count goes out as a u8, so at most 255 years are sent.
    const size_t yearCount = std::min<size_t>(years.size(), 255);

    // The buffer is sized up front from the counts, allowing kMaxRecordSize for each record on
    // this page and 12 bytes for each listed day.
    SimBody body(uint32_t(64 + yearCount * 2 + days.size() * 12 + (last - first) * kMaxRecordSize));
    util_byteios& w = body.w();
    w.write_u8(0).write_u64(0).write_u32(next);
    if (total) w.write_u64(*total);
    w.write_u8(uint8_t(yearCount));
    for (size_t i = 0; i < yearCount; ++i)
        w.write_u16(years[i]);
    w.write_u32(uint32_t(days.size()));
    // Each day goes out as its Hong Kong noon, followed by four zero bytes.
    for (const int64_t day : days)
        w.write_u64(HistoryHandler::wireTime(day)).write_u32(0);
    w.write_u32(uint32_t(last - first));
    for (uint64_t i = first; i < last; ++i)
        write(session.server(), w, records[i]);
    session.reply(request, body.take());
}

std::optional<Query> readQuery(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    Query q;
    // Skips the sec field and the user ID; the user is taken from the session instead.
    r.read(4 + 8).read_u64(q.start).read_u64(q.end).read_u8(q.monthFlag).read_u32(q.page);
    if (r.ok) return q;
    // A body too short for every field gets the refusal reply and no query.
    HistoryHandler::refuse(session, request, "cut short");
    return std::nullopt;
}

// The days listed and the days whose records go out.
struct Selection {
    std::vector<int64_t> days;
    int64_t from = 0, to = -1;
};

template <class DaysOf>
Selection selectDays(const HistoryPeriod& p, DaysOf daysOf) {
    Selection s;
    s.days = daysOf(p.firstDay, p.lastDay);
    // When lastDayOnly is set and no listed day holds records, from 0 and to -1 stay as they are,
    // which is an empty range.
    if (!p.lastDayOnly) {
        s.from = p.recordsFrom;
        s.to = p.recordsTo;
    } else if (!s.days.empty()) {
        s.from = s.to = s.days.back();
    }
    return s;
}

int64_t today() {
    return hktDay(QDateTime::currentSecsSinceEpoch());
}

} // namespace

HistoryPeriod HistoryHandler::period(uint64_t start, uint64_t end, bool monthFlag, int64_t today) {
    HistoryPeriod p;
    // No dates: this month from its first day to today, answered like a range without the flag.
    if (start == 0 && end == 0) {
        p.firstDay = monthStart(today);
        p.lastDay = today;
        p.lastDayOnly = true;
    } else if (start == end) {
        const int64_t day = clientDay(start);
        p.firstDay = monthStart(day);
        p.lastDay = monthEnd(day);
        p.recordsFrom = p.recordsTo = day;
    } else {
        // The end is exclusive: the midnight after the last day.
        p.firstDay = clientDay(start);
        // Example: Monday midnight to the next Monday midnight gives firstDay Monday and lastDay
        // Sunday.
        p.lastDay = clientDay(end) - 1;
        p.lastDayOnly = !monthFlag;
        p.recordsFrom = p.firstDay;
        p.recordsTo = p.lastDay;
    }
    return p;
}

uint64_t HistoryHandler::wireTime(int64_t day) {
    return uint64_t(sim::market::hktMidnight(day) + 12 * 3600);
}

std::vector<uint16_t> HistoryHandler::yearsOf(const std::vector<int64_t>& days) {
    using namespace std::chrono;
    std::vector<uint16_t> out;
    for (const int64_t day : days) {
        // Day numbers are read as days since the Unix epoch through sys_days, so chrono does the
        // calendar arithmetic.
        const year_month_day date{sys_days{std::chrono::days{day}}};
        out.push_back(uint16_t(int(date.year())));
    }
    // Sorting and then unique drops repeats: days in 2023, 2024, 2023 give 2023, 2024.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void HistoryHandler::refuse(SimSession& session, const SimRequest& request, const char* why) {
    simLog("%s: request %u refused: %s", qPrintable(session.peer()), request.command(), why);
    SimBody body(16);
    body.w().write_u8(1).write_u64(0);
    session.reply(request, body.take());
}

namespace {

// A history page of one kind: `daysOf(first, last)` lists the days holding its records,
// `recordsOf(from, to)` gives them in time order; trades also carry the query's turnover.
template <class Record, class DaysOf, class RecordsOf>
void serve(SimSession& session, const SimRequest& request, DaysOf daysOf, RecordsOf recordsOf,
           void (*write)(SimServer&, util_byteios&, const Record&)) {
    const std::optional<Query> query = readQuery(session, request);
    if (!query) return;
    // today() is read once per request, so a request that crosses Hong Kong midnight still uses a
    // single date.
    const HistoryPeriod p = HistoryHandler::period(query->start, query->end, query->monthFlag != 0, today());
    const Selection s = selectDays(p, daysOf);
    constexpr int64_t kAll = std::numeric_limits<int64_t>::max();
    // The years come from every day of this kind the account has, not just the requested period,
    // because daysOf is asked for the widest possible range.
    const std::vector<uint16_t> years = HistoryHandler::yearsOf(daysOf(-kAll, kAll));
    // An empty or inverted records range skips the store query entirely.
    const std::vector<Record> records = s.from <= s.to ? recordsOf(s.from, s.to) : std::vector<Record>{};
    std::optional<uint64_t> total;
    if constexpr (std::is_same_v<Record, BrokerTrade>) {
        // Turnover sums all selected records across every page, not just this one, as price in
        // thousandths times shares.
        total = 0;
        for (const BrokerTrade& t : records)
            *total += uint64_t(t.price) * t.quantity;
    }
    // A null total tells answer() to leave out the turnover field, which only trade pages carry.
    answer<Record>(session, request, *query, years, s.days, records, total ? &*total : nullptr, write);
}

} // namespace

void HistoryHandler::orders(SimSession& session, const SimRequest& request) {
    // The store view is built per request over the server's connection; the lambdas capture it and
    // the user by reference, which stays valid while serve() runs.
    const BrokerStore books(session.server().store());
    const uint64_t user = session.userId();
    serve<BrokerOrder>(
        session, request,
        [&](int64_t first, int64_t last) { return books.historyOrderDays(user, first, last); },
        [&](int64_t from, int64_t to) { return books.historyOrders(user, from, to); },
        &BrokerRecords::writeOrder);
}

void HistoryHandler::trades(SimSession& session, const SimRequest& request) {
    const BrokerStore books(session.server().store());
    const uint64_t user = session.userId();
    serve<BrokerTrade>(
        session, request, [&](int64_t first, int64_t last) { return books.tradeDays(user, first, last); },
        [&](int64_t from, int64_t to) { return books.tradesBetween(user, from, to); },
        &BrokerRecords::writeTrade);
}

} // namespace sim::trade
