// Order and trade history, balance statements and the demo account's seeded past, over a raw trade
// connection to the in-process simulator.
#include "core/SimServer.h"
#include "core/market/MarketClock.h"
#include "core/market/MarketFeed.h"
#include "e2e/sim_client.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>

namespace {

using sim::market::hktDay;
using sim::market::hktMidnight;
using sim::market::isWeekday;

// Logs the demo account into a private in-process simulator and queries its orders (4021), trades
// (4022), balance summary (4041), month records (4042), daily statements (4043) and account record
// (2021). HistorySession sends each request as the user ID followed by the command's fields,
// checks that the reply has the same command, and parses the body into plain structs while
// checking that every byte was consumed. SimHistory sets a four-record page size so a month spans
// several pages, and it reads the market's daily candles to check prices and values. All dates are
// Hong Kong day numbers, converted to the times the server expects and returns by the helpers
// below.
constexpr const char* kDemo = "demo@kavo.example";
constexpr const char* kDemoPassword = "demo1234";
constexpr uint32_t kLastPage = 0xFFFFFFFF;
constexpr int kSeededDays = 365;

int64_t today() {
    return hktDay(QDateTime::currentSecsSinceEpoch());
}

// Day times in replies are noon in Hong Kong, which dayNumbers checks for every listed day.
uint64_t noon(int64_t day) {
    return uint64_t(hktMidnight(day) + 12 * 3600);
}

// Midnight of a Hong Kong date for a client whose clock runs `utcOffsetHours` ahead of UTC.
uint64_t localMidnight(int64_t day, int utcOffsetHours = 8) {
    // For example, UTC+8 gives Hong Kong midnight itself, UTC-4 gives 12:00 Hong Kong time, and
    // UTC+11 gives 21:00 on the previous Hong Kong day.
    return uint64_t(hktMidnight(day) + (8 - utcOffsetHours) * 3600);
}

struct Month {
    // Number of the month's first day, and the month's length in days (28 to 31).
    int64_t first = 0; // Hong Kong day numbers
    int days = 0;
};

// Treats a day number as days since 1970-01-01 in the civil calendar. Adding months{1} to the
// year_month rolls December over to January of the next year, so the subtraction also gives
// December's 31 days.
Month monthOf(int64_t day) {
    using namespace std::chrono;
    const year_month_day date{sys_days{std::chrono::days{day}}};
    const sys_days first{date.year() / date.month() / 1};
    const sys_days next{(date.year() / date.month() + months{1}) / 1};
    return {first.time_since_epoch().count(), int((next - first).count())};
}

int yearOf(int64_t day) {
    using namespace std::chrono;
    return int(year_month_day{sys_days{std::chrono::days{day}}}.year());
}

// Reinterprets the unsigned wire value as two's complement, so negative amounts come back
// negative.
int64_t readI64(util_byteios& r) {
    uint64_t v = 0;
    r.read_u64(v);
    return int64_t(v);
}

// Order and trade records in one shape; `id` is the order ID or the trade ID.
struct Record {
    uint64_t id = 0, orderId = 0, quantity = 0, filled = 0, time = 0;
    bool isSell = false;
    std::string code;
    uint32_t price = 0;
    uint8_t status = 0xff;
};

// Reads every wire field in order to keep the reader's position. The fields the tests ignore go
// into locals, and status stays 0xff if the read falls short.
Record readOrder(util_byteios& r) {
    Record o;
    uint8_t sell = 0, type = 0, enabled = 0;
    uint64_t unused = 0;
    uint16_t error = 0;
    std::string name;
    r.read_u64(o.id).read_u8(sell).read_u8(type).read_str8(o.code).read_str8(name).read_u32(o.price);
    r.read_u64(o.quantity).read_u64(o.filled).read_u8(enabled).read_u8(o.status).read_u64(o.time);
    r.read_u64(unused).read_u16(error);
    // An order is its own order, so both record shapes answer orderId the same way.
    o.orderId = o.id;
    o.isSell = sell != 0;
    return o;
}

Record readTrade(util_byteios& r) {
    Record t;
    uint64_t unused = 0;
    uint8_t sell = 0;
    uint32_t broker = 0;
    std::string name, brokerName;
    // The first u64 is the order ID and the fourth is the trade ID. The two between are skipped.
    r.read_u64(t.orderId).read_u64(unused).read_u64(unused).read_u64(t.id).read_u8(sell);
    r.read_str8(t.code).read_str8(name).read_u32(t.price).read_u64(t.quantity).read_u64(t.time);
    r.read_u32(broker).read_str8(brokerName);
    // A trade is a fill, so the shared shape shows it fully filled.
    t.filled = t.quantity;
    t.isSell = sell != 0;
    return t;
}

struct HistoryPage {
    bool complete = false; // read to its end with nothing left over
    // Stays 0xff when the reply was never parsed.
    uint8_t result = 0xff;
    uint32_t page = 0;
    uint64_t total = 0;
    std::vector<uint16_t> years;
    std::vector<uint64_t> days; // day times
    std::vector<Record> records;
};

// Every page as received, and all their records concatenated in page order.
struct Gathered {
    std::vector<HistoryPage> pages;
    std::vector<Record> records;
};

struct Holding {
    std::string code;
    uint64_t quantity = 0;
    int64_t value = 0;
};

struct Statement {
    bool complete = false;
    uint8_t result = 0xff;
    uint64_t time = 0;
    int64_t cash = 0;
    std::vector<Holding> holdings;
    std::vector<std::pair<uint8_t, int64_t>> movements; // direction, amount
    std::vector<Record> trades;                         // isSell, code, quantity
};

struct MonthRecord {
    uint64_t time = 0;
    int64_t position = 0, cash = 0;
    // Stays 0xff if the reply held no byte to read for it.
    uint8_t modified = 0xff;
};

// A demo session on a server of its own, and the requests the history screens make.
struct HistorySession {
    // Asserts here only return from this function, so client stays null on failure and callers
    // must check it.
    void startServer(SimConfig config) {
        config.pushIntervalMs = 0; // prices stay still, so live figures can be compared
        sim = SimServer::startInProcess(config);
        ASSERT_TRUE(sim);
        auto c = std::make_unique<SimTestClient>(sim->port());
        const SimLoginReply r = c->login(kDemo, kDemoPassword);
        ASSERT_TRUE(r.result == 0 && r.complete);
        client = std::move(c);
    }

    // Every request begins with the logged-in user ID. Only one reply is read, and it is returned
    // only if it is opened and echoes the command. Otherwise the mismatch is recorded and nullopt
    // is returned.
    std::optional<SimPacketIn> ask(uint16_t command, const std::function<void(util_byteios&)>& fields) {
        SimTestClient& c = *client;
        c.sendSec(command, simBody([&](util_byteios& w) {
                      w.write_u64(c.userId);
                      fields(w);
                  }));
        const auto p = c.read();
        EXPECT_TRUE(p && p->opened);
        if (!p || !p->opened) return std::nullopt;
        EXPECT_EQ(p->head.command, command);
        if (p->head.command != command) return std::nullopt;
        return p;
    }

    HistoryPage history(uint16_t command, uint64_t start, uint64_t end, uint8_t flag, uint32_t page) {
        HistoryPage out;
        const auto p = ask(command, [&](util_byteios& w) {
            // 8 + 8 + 1 + 4 = 21 field bytes, the length the short-request test cuts by one.
            w.write_u64(start).write_u64(end).write_u8(flag).write_u32(page);
        });
        if (!p) return out;
        util_byteios r = p->reader();
        uint64_t unused = 0;
        // The u64 after the result is skipped. The page field tells gather what to ask for next.
        r.read_u8(out.result).read_u64(unused).read_u32(out.page);
        // Only trade replies carry a total.
        if (command == 4022) r.read_u64(out.total);
        uint8_t years = 0;
        r.read_u8(years);
        // Each loop stops once the reader fails, so a garbled count cannot run past the body.
        for (uint8_t i = 0; i < years && r.ok; ++i) {
            uint16_t year = 0;
            r.read_u16(year);
            out.years.push_back(year);
        }
        uint32_t days = 0, records = 0;
        r.read_u32(days);
        for (uint32_t i = 0; i < days && r.ok; ++i) {
            uint64_t time = 0;
            // Starts at 1, so the check also fails if the field was never read.
            uint32_t zero = 1;
            r.read_u64(time).read_u32(zero);
            EXPECT_EQ(zero, 0u);
            out.days.push_back(time);
        }
        r.read_u32(records);
        for (uint32_t i = 0; i < records && r.ok; ++i)
            out.records.push_back(command == 4021 ? readOrder(r) : readTrade(r));
        // Complete only if parsing succeeded and no byte was left over.
        out.complete = r.ok && r.remaining() == 0;
        return out;
    }

    // Every page of a query, as the history panel gathers them.
    Gathered gather(uint16_t command, uint64_t start, uint64_t end, uint8_t flag) {
        Gathered g;
        uint32_t page = 0;
        // The cap keeps the loop finite if the server never sends the last-page marker.
        for (int i = 0; i < 2000; ++i) {
            g.pages.push_back(history(command, start, end, flag, page));
            const HistoryPage& p = g.pages.back();
            EXPECT_TRUE(p.complete && p.result == 0);
            if (!p.complete) break;
            g.records.insert(g.records.end(), p.records.begin(), p.records.end());
            if (p.page == kLastPage) break;
            // The next request asks for the page number that the server returned, starting from 0.
            page = p.page;
        }
        return g;
    }

    std::vector<std::pair<uint64_t, int64_t>> summary(uint64_t from, uint64_t to,
                                                      std::vector<uint16_t>* years = nullptr) {
        std::vector<std::pair<uint64_t, int64_t>> out;
        // Its two times make the 16 field bytes of a whole summary request.
        const auto p = ask(4041, [&](util_byteios& w) { w.write_u64(from).write_u64(to); });
        if (!p) return out;
        util_byteios r = p->reader();
        uint8_t result = 0xff, count = 0;
        uint64_t unused = 0;
        // The count is a single byte, so at most 255 years can be listed.
        r.read_u8(result).read_u64(unused).read_u8(count);
        EXPECT_EQ(result, 0);
        for (uint8_t i = 0; i < count && r.ok; ++i) {
            uint16_t year = 0;
            r.read_u16(year);
            if (years) years->push_back(year);
        }
        uint32_t records = 0;
        r.read_u32(records);
        for (uint32_t i = 0; i < records && r.ok; ++i) {
            uint64_t time = 0;
            r.read_u64(time);
            out.emplace_back(time, readI64(r));
        }
        EXPECT_TRUE(r.ok && r.remaining() == 0);
        return out;
    }

    std::vector<MonthRecord> month(uint64_t time) {
        std::vector<MonthRecord> out;
        const auto p = ask(4042, [&](util_byteios& w) { w.write_u64(time); });
        if (!p) return out;
        util_byteios r = p->reader();
        uint8_t result = 0xff, count = 0;
        uint64_t unused = 0;
        // The record count is one byte here, enough for a month's days.
        r.read_u8(result).read_u64(unused).read_u8(count);
        EXPECT_EQ(result, 0);
        for (uint8_t i = 0; i < count && r.ok; ++i) {
            MonthRecord m;
            r.read_u64(m.time);
            m.position = readI64(r);
            m.cash = readI64(r);
            r.read_u8(m.modified);
            out.push_back(m);
        }
        EXPECT_TRUE(r.ok && r.remaining() == 0);
        return out;
    }

    Statement statement(uint64_t time) {
        Statement s;
        const auto p = ask(4043, [&](util_byteios& w) { w.write_u64(time); });
        if (!p) return s;
        util_byteios r = p->reader();
        // Starts at 1, so a refusal counts as complete only if the field was actually read as
        // zero.
        uint64_t unused = 1;
        r.read_u8(s.result).read_u64(unused);
        // A refusal carries just the result and a zero u64, with nothing after it.
        if (s.result != 0) {
            s.complete = r.ok && unused == 0 && r.remaining() == 0;
            return s;
        }
        r.read_u64(s.time);
        s.cash = readI64(r);
        uint32_t count = 0;
        r.read_u32(count);
        for (uint32_t i = 0; i < count && r.ok; ++i) {
            Holding h;
            std::string name;
            r.read_str8(h.code).read_str8(name).read_u64(h.quantity);
            h.value = readI64(r);
            EXPECT_FALSE(name.empty()) << h.code;
            s.holdings.push_back(h);
        }
        r.read_u32(count);
        for (uint32_t i = 0; i < count && r.ok; ++i) {
            uint8_t direction = 0xff;
            r.read_u64(unused).read_u8(direction);
            s.movements.emplace_back(direction, readI64(r));
        }
        r.read_u32(count);
        for (uint32_t i = 0; i < count && r.ok; ++i) {
            Record t;
            uint8_t direction = 0xff;
            std::string name;
            r.read_u64(unused).read_u8(direction).read_str8(t.code).read_str8(name).read_u64(t.quantity);
            // Direction 1 marks a sale, the same value the movements use for money out.
            t.isSell = direction == 1;
            s.trades.push_back(t);
        }
        s.complete = r.ok && r.remaining() == 0;
        return s;
    }

    std::unique_ptr<SimServer> sim;
    std::unique_ptr<SimTestClient> client;
};

struct SimHistory : testing::Test, HistorySession {
    static constexpr uint32_t kPageSize = 4;

    void SetUp() override {
        SimConfig config;
        config.historyPageSize = kPageSize;
        // The tests' day ranges assume the default seeding length matches kSeededDays.
        ASSERT_EQ(config.historyDays, kSeededDays);
        startServer(config);
        ASSERT_TRUE(client);
    }

    // The calendar month before this one, seeded whole.
    static Month lastMonth() { return monthOf(monthOf(today()).first - 1); }

    Gathered wholeMonth(uint16_t command, const Month& m) {
        const uint64_t start = localMidnight(m.first);
        // The range ends at local midnight after the last day. For a 30-day month that is start +
        // 2,592,000 seconds. Flag 1 asks for the whole range.
        return gather(command, start, start + uint64_t(m.days) * 86400, 1);
    }

    // The market never ticks in these tests, so its candles can be read from here.
    const sim::market::Candle* candle(const std::string& code, int64_t day) {
        sim::market::MarketFeed& market = sim->market();
        const int index = market.universe().indexOf(QString::fromStdString(code));
        if (index < 0) return nullptr;
        // Each code's candles are fetched once and then never reassigned, so the pointers returned
        // into the cached vector stay valid for the fixture's life.
        if (!candles.count(code)) candles[code] = market.simulation().dailyCandles(size_t(index));
        for (const sim::market::Candle& c : candles[code])
            if (hktDay(c.time) == day) return &c;
        return nullptr;
    }

    std::map<std::string, std::vector<sim::market::Candle>> candles;
};

std::set<int64_t> dayNumbers(const std::vector<uint64_t>& times) {
    std::set<int64_t> out;
    for (const uint64_t t : times) {
        // Also checks that every listed day time is that day's Hong Kong noon.
        EXPECT_EQ(t, noon(hktDay(int64_t(t))));
        out.insert(hktDay(int64_t(t)));
    }
    return out;
}

std::set<int64_t> recordDays(const std::vector<Record>& records) {
    std::set<int64_t> out;
    for (const Record& r : records)
        out.insert(hktDay(int64_t(r.time)));
    return out;
}

std::vector<uint64_t> ids(const std::vector<Record>& records) {
    std::vector<uint64_t> out;
    for (const Record& r : records)
        out.push_back(r.id);
    return out;
}

} // namespace

TEST_F(SimHistory, MonthOfOrdersComesWholeInPagesAndMatchesItsDays) {
    const Month m = lastMonth();
    const Gathered g = wholeMonth(4021, m);
    ASSERT_FALSE(g.records.empty());
    // With four records a page, more than two pages proves that paging is tested beyond a single
    // continuation.
    ASSERT_GT(g.pages.size(), 2u);

    // Page fields count up and the last one says so; every page lists the same years and days.
    for (size_t i = 0; i < g.pages.size(); ++i) {
        // With three pages, the page fields read 1, 2, then kLastPage.
        EXPECT_EQ(g.pages[i].page, i + 1 == g.pages.size() ? kLastPage : uint32_t(i + 1)) << i;
        EXPECT_EQ(g.pages[i].years, g.pages[0].years);
        EXPECT_EQ(g.pages[i].days, g.pages[0].days);
    }
    // Every page but the last is full.
    EXPECT_EQ(g.records.size(), (g.pages.size() - 1) * kPageSize + g.pages.back().records.size());

    // Each order once, in the order placed, none still working, all inside the month.
    std::set<uint64_t> seen;
    for (size_t i = 0; i < g.records.size(); ++i) {
        const Record& o = g.records[i];
        EXPECT_TRUE(seen.insert(o.id).second) << o.id;
        if (i > 0) {
            // IDs rise strictly, which means the records are in the order placed.
            EXPECT_GT(o.id, g.records[i - 1].id);
        }
        EXPECT_TRUE(o.status == 2 || (o.status == 1 && o.filled == o.quantity)) << o.id;
        const int64_t day = hktDay(int64_t(o.time));
        EXPECT_TRUE(day >= m.first && day < m.first + m.days && isWeekday(day)) << o.id;
    }
    // The listed days are exactly the days holding orders, and their one-day queries add up.
    const std::set<int64_t> days = dayNumbers(g.pages[0].days);
    EXPECT_EQ(days, recordDays(g.records));
    size_t total = 0;
    for (const int64_t day : days) {
        // Start equal to end with flag 0 asks for that one day.
        const Gathered one = gather(4021, localMidnight(day), localMidnight(day), 0);
        EXPECT_EQ(recordDays(one.records), std::set<int64_t>{day});
        EXPECT_EQ(one.pages[0].days, g.pages[0].days) << "a day lists its month's days";
        total += one.records.size();
    }
    // The one-day queries together cover exactly the month's records.
    EXPECT_EQ(total, g.records.size());

    // A page past the end: no records, still the years and days.
    const HistoryPage beyond = history(4021, localMidnight(m.first), localMidnight(m.first + m.days), 1, 500);
    ASSERT_TRUE(beyond.complete);
    EXPECT_EQ(beyond.page, kLastPage);
    EXPECT_TRUE(beyond.records.empty());
    EXPECT_EQ(beyond.days, g.pages[0].days);
    EXPECT_EQ(beyond.years, g.pages[0].years);
}

TEST_F(SimHistory, MonthWithoutFlagShowsItsLastDayForClientsInAnyZone) {
    const Month m = lastMonth();
    const uint64_t start = localMidnight(m.first);
    const Gathered picked = gather(4022, start, start + uint64_t(m.days) * 86400, 0);
    const std::set<int64_t> days = dayNumbers(picked.pages[0].days);
    ASSERT_FALSE(days.empty());
    // The set is ordered, so the last element is the latest day with records.
    const int64_t last = *days.rbegin();
    EXPECT_EQ(recordDays(picked.records), std::set<int64_t>{last});
    EXPECT_EQ(picked.pages[0].days, wholeMonth(4022, m).pages[0].days);

    // The same day asked at the local midnight of clients from UTC-4 to UTC+11.
    for (const int zone : {-4, 0, 8, 11}) {
        // For UTC+11 the time sent is 21:00 on the previous Hong Kong day, yet the server must
        // still pick the intended day.
        const Gathered one = gather(4022, localMidnight(last, zone), localMidnight(last, zone), 0);
        EXPECT_EQ(ids(one.records), ids(picked.records)) << "UTC" << zone;
        EXPECT_EQ(one.pages[0].days, picked.pages[0].days) << "UTC" << zone;
        const Month sameMonth = monthOf(last);
        const uint64_t from = localMidnight(sameMonth.first, zone);
        const Gathered range = gather(4022, from, from + uint64_t(sameMonth.days) * 86400, 0);
        EXPECT_EQ(ids(range.records), ids(picked.records)) << "UTC" << zone;
    }

    // No dates: this month up to today, shown as its last day with records.
    const Month now = monthOf(today());
    // Start and end of 0 stand for this month up to today, matching the explicit month range
    // below.
    const Gathered current = gather(4021, 0, 0, 0);
    const uint64_t from = localMidnight(now.first);
    const Gathered explicitRange = gather(4021, from, from + uint64_t(now.days) * 86400, 0);
    EXPECT_EQ(current.pages[0].days, explicitRange.pages[0].days);
    EXPECT_EQ(ids(current.records), ids(explicitRange.records));
}

TEST_F(SimHistory, TradesAreOnTheChartsAndTheTotalCoversEveryPage) {
    const Month m = lastMonth();
    const Gathered g = wholeMonth(4022, m);
    ASSERT_GT(g.pages.size(), 1u);
    uint64_t sum = 0;
    for (const Record& t : g.records) {
        // Price times quantity, summed over every page, must equal the total that each page
        // reports.
        sum += uint64_t(t.price) * t.quantity;
        const int64_t day = hktDay(int64_t(t.time));
        const sim::market::Candle* c = candle(t.code, day);
        ASSERT_TRUE(c) << t.code << " " << day;
        EXPECT_GE(t.price, c->low) << t.id;
        EXPECT_LE(t.price, c->high) << t.id;
        // Minutes after Hong Kong midnight. 570–719 is 09:30–11:59, and 780–959 is 13:00–15:59.
        const int64_t minute = (int64_t(t.time) - hktMidnight(day)) / 60;
        EXPECT_TRUE((minute >= 570 && minute < 720) || (minute >= 780 && minute < 960)) << t.id;
    }
    for (const HistoryPage& p : g.pages)
        EXPECT_EQ(p.total, sum);
}

TEST_F(SimHistory, YearsListEveryYearWithRecordsOfTheKind) {
    // Starts five days before the seeded range, so a record older than the seeding would show up.
    const uint64_t from = localMidnight(today() - kSeededDays - 5);
    const uint64_t to = localMidnight(today() + 1);
    for (const uint16_t command : {uint16_t(4021), uint16_t(4022)}) {
        const Gathered all = gather(command, from, to, 1);
        ASSERT_GT(all.records.size(), 100u) << command;
        std::vector<uint16_t> years;
        for (const int64_t day : recordDays(all.records))
            if (years.empty() || years.back() != yearOf(day)) years.push_back(uint16_t(yearOf(day)));
        EXPECT_EQ(all.pages[0].years, years) << command;
        EXPECT_GE(*recordDays(all.records).begin(), today() - kSeededDays) << command;
    }
}

TEST_F(SimHistory, BalanceSummaryCoversTheSeededWeekdaysAndEndsAtTodaysBooks) {
    // Today's figure from the account record: cash and holdings at their last prices.
    const auto p = ask(2021, [](util_byteios&) {});
    ASSERT_TRUE(p);
    util_byteios r = p->reader();
    uint8_t result = 0xff, state = 0, type = 0;
    uint64_t user = 0;
    // The four 8-byte fields after the type are skipped, and the three after the opening cash are
    // skipped the same way below.
    r.read_u8(result).read_u64(user).read_u8(state).read_u8(type).read(8 + 8 + 8 + 8);
    const int64_t openCash = readI64(r);
    r.read(8 + 8 + 8);
    const int64_t bought = readI64(r), sold = readI64(r), withdrawn = readI64(r);
    EXPECT_EQ(openCash, 1000000000);
    EXPECT_EQ(bought, 0);
    uint32_t count = 0;
    r.read_u32(count);
    // Today's value is the cash from the record's fields plus each holding's quantity times its
    // nominal price.
    int64_t value = openCash + sold + withdrawn - bought;
    std::map<std::string, int64_t> held;
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        std::string code, name;
        r.read_str8(code).read_str8(name);
        const int64_t quantity = readI64(r);
        // Each holding carries eight more 8-byte fields, then a u32 price and another 8 bytes.
        // Only the quantity and that price are used.
        r.read(8 * 8);
        uint32_t nominal = 0;
        r.read_u32(nominal).read(8);
        held[code] = quantity;
        value += quantity * nominal;
    }
    ASSERT_TRUE(r.ok && r.remaining() == 0);
    // Seeding left the present books as they were.
    EXPECT_EQ(held, (std::map<std::string, int64_t>{{"00005", 2000}, {"00700", 1000}, {"02800", 5000}}));

    std::vector<uint16_t> years;
    const auto records = summary(0, uint64_t(QDateTime::currentSecsSinceEpoch()), &years);
    size_t weekdays = 0;
    for (int64_t day = today() - kSeededDays; day < today(); ++day)
        weekdays += isWeekday(day) ? 1 : 0;
    // One record for each seeded weekday, plus one for today.
    ASSERT_EQ(records.size(), weekdays + 1);
    std::vector<uint16_t> expectedYears;
    for (size_t i = 0; i < records.size(); ++i) {
        const int64_t day = hktDay(int64_t(records[i].first));
        EXPECT_EQ(records[i].first, noon(day));
        if (i > 0) {
            EXPECT_GT(records[i].first, records[i - 1].first);
        }
        EXPECT_GT(records[i].second, 0);
        if (expectedYears.empty() || expectedYears.back() != yearOf(day))
            expectedYears.push_back(uint16_t(yearOf(day)));
    }
    EXPECT_EQ(years, expectedYears);
    EXPECT_EQ(records.back().first, noon(today()));
    // Summary values are thousandths, rounded half up. For example, 1,234,567,500 becomes
    // 1,234,568.
    EXPECT_EQ(records.back().second, (value + 500) / 1000);

    // A narrower range gives just its days.
    const auto week = summary(localMidnight(today() - 7), localMidnight(today() - 1));
    for (const auto& [time, dayValue] : week) {
        const int64_t day = hktDay(int64_t(time));
        EXPECT_TRUE(day >= today() - 7 && day <= today() - 1) << day;
    }
}

TEST_F(SimHistory, DailyStatementsFollowFromTheTradesBetweenThem) {
    const Month m = lastMonth();
    // Twenty days after the first still lies inside any month, so the request names this month.
    const std::vector<MonthRecord> monthly = month(noon(m.first + 20));
    std::vector<int64_t> weekdays;
    for (int64_t day = m.first; day < m.first + m.days; ++day)
        if (isWeekday(day)) weekdays.push_back(day);
    // One month record per weekday, in the same order as the statements below.
    ASSERT_EQ(monthly.size(), weekdays.size());

    const Gathered trades = wholeMonth(4022, m);
    std::map<int64_t, std::vector<Record>> tradesOn;
    for (const Record& t : trades.records)
        tradesOn[hktDay(int64_t(t.time))].push_back(t);

    std::map<std::string, int64_t> previous;
    int64_t previousCash = 0;
    bool sawTrades = false, first = true;
    for (size_t i = 0; i < weekdays.size(); ++i) {
        const int64_t day = weekdays[i];
        const Statement s = statement(noon(day));
        ASSERT_TRUE(s.complete && s.result == 0) << day;
        EXPECT_EQ(s.time, noon(day));
        EXPECT_EQ(monthly[i].time, noon(day));
        EXPECT_EQ(s.cash, monthly[i].cash);
        EXPECT_GE(s.cash, 0);

        // Holdings at the day's close, adding up to the month's figure (each rounded once).
        std::map<std::string, int64_t> holdings;
        int64_t positionValue = 0;
        for (const Holding& h : s.holdings) {
            const sim::market::Candle* c = candle(h.code, day);
            ASSERT_TRUE(c) << h.code;
            // Each holding's value is quantity times close, divided by 1000 and rounded half up.
            EXPECT_EQ(h.value, (int64_t(h.quantity) * c->close + 500) / 1000) << h.code << " " << day;
            holdings[h.code] = int64_t(h.quantity);
            positionValue += h.value;
        }
        // Each holding is rounded separately, so the sum may differ from the month's figure by at
        // most one per holding.
        EXPECT_LE(std::abs(positionValue - monthly[i].position), int64_t(s.holdings.size()));

        // The statement's trades are the day's trades; with the movements they explain the change.
        const std::vector<Record>& dayTrades = tradesOn[day];
        ASSERT_EQ(s.trades.size(), dayTrades.size()) << day;
        std::map<std::string, int64_t> change;
        int64_t cashChange = 0;
        for (size_t k = 0; k < dayTrades.size(); ++k) {
            EXPECT_EQ(s.trades[k].code, dayTrades[k].code);
            EXPECT_EQ(s.trades[k].isSell, dayTrades[k].isSell);
            EXPECT_EQ(s.trades[k].quantity, dayTrades[k].quantity);
            const int64_t shares = int64_t(dayTrades[k].quantity);
            change[dayTrades[k].code] += dayTrades[k].isSell ? -shares : shares;
            cashChange += (dayTrades[k].isSell ? 1 : -1) * shares * int64_t(dayTrades[k].price);
        }
        for (const auto& [direction, amount] : s.movements) {
            EXPECT_TRUE(direction == 0 || direction == 1);
            EXPECT_GT(amount, 0);
            // Direction 0 adds money and 1 removes it. Amounts are in statement units, so they are
            // scaled by 1000 to match trade cash.
            cashChange += (direction == 0 ? amount : -amount) * 1000;
        }
        EXPECT_EQ(monthly[i].modified, s.trades.empty() && s.movements.empty() ? 0 : 1) << day;
        sawTrades = sawTrades || !s.trades.empty();
        // The first weekday has no earlier statement in the month to compare against.
        if (!first) {
            std::map<std::string, int64_t> expected = previous;
            for (const auto& [code, shares] : change)
                expected[code] += shares;
            // A position sold down to zero is absent from the statement, so it is dropped from the
            // expected holdings too.
            std::erase_if(expected, [](const auto& e) { return e.second == 0; });
            EXPECT_EQ(holdings, expected) << day;
            // The difference can be off by at most one statement unit of rounding.
            EXPECT_LE(std::abs((s.cash - previousCash) * 1000 - cashChange), 1000) << day;
        }
        previous = holdings;
        previousCash = s.cash;
        first = false;
    }
    EXPECT_TRUE(sawTrades);
}

TEST_F(SimHistory, ADayWithoutASnapshotCarriesTheLastOne) {
    int64_t saturday = today() - 1;
    // Walks back until both the day and the next one are not weekdays, which lands on a Saturday.
    while (isWeekday(saturday) || isWeekday(saturday + 1))
        --saturday;
    // An hour past noon still gives that day's statement, stamped at noon.
    const Statement sat = statement(noon(saturday) + 3600);
    // The day before that Saturday, the last weekday whose snapshot is carried.
    const Statement fri = statement(noon(saturday - 1));
    ASSERT_TRUE(sat.complete && sat.result == 0);
    ASSERT_TRUE(fri.complete && fri.result == 0);
    EXPECT_EQ(sat.time, noon(saturday));
    EXPECT_EQ(sat.cash, fri.cash);
    ASSERT_EQ(sat.holdings.size(), fri.holdings.size());
    for (size_t i = 0; i < sat.holdings.size(); ++i) {
        EXPECT_EQ(sat.holdings[i].code, fri.holdings[i].code);
        EXPECT_EQ(sat.holdings[i].quantity, fri.holdings[i].quantity);
        EXPECT_EQ(sat.holdings[i].value, fri.holdings[i].value);
    }
    EXPECT_TRUE(sat.movements.empty());
    EXPECT_TRUE(sat.trades.empty());

    // Before the first snapshot there is nothing to carry.
    const Statement before = statement(noon(today() - kSeededDays - 10));
    EXPECT_TRUE(before.complete);
    // Result 1 is the refusal: no snapshot exists that early.
    EXPECT_EQ(before.result, 1);
}

TEST_F(SimHistory, RequestsCutShortAreRefused) {
    const struct {
        uint16_t command;
        int fieldBytes; // what follows the user ID in a whole request
    } cases[] = {{4021, 21}, {4022, 21}, {4041, 16}, {4042, 8}, {4043, 8}};
    for (const auto& c : cases) {
        const auto p = ask(c.command, [&](util_byteios& w) {
            // Sends one byte fewer than a whole request.
            for (int i = 0; i < c.fieldBytes - 1; ++i)
                w.write_u8(0);
        });
        ASSERT_TRUE(p) << c.command;
        // The reply is result 1 followed by eight zero bytes.
        EXPECT_EQ(p->body, std::vector<uint8_t>({1, 0, 0, 0, 0, 0, 0, 0, 0})) << c.command;
    }
    // The session goes on.
    EXPECT_EQ(history(4021, 0, 0, 0, 0).result, 0);
}

TEST(SimHistoryUnseeded, NoPastMeansEmptyListsAndOnlyToday) {
    SimConfig config;
    // Zero days of seeding, so the only balance record is today's.
    config.historyDays = 0;
    HistorySession f;
    f.startServer(config);
    ASSERT_TRUE(f.client);
    for (const uint16_t command : {uint16_t(4021), uint16_t(4022)}) {
        const HistoryPage p = f.history(command, 0, 0, 0, 0);
        ASSERT_TRUE(p.complete) << command;
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.page, kLastPage);
        EXPECT_EQ(p.total, 0u);
        EXPECT_TRUE(p.years.empty());
        EXPECT_TRUE(p.days.empty());
        EXPECT_TRUE(p.records.empty());
    }
    std::vector<uint16_t> years;
    const auto records = f.summary(0, uint64_t(QDateTime::currentSecsSinceEpoch()), &years);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, noon(today()));
    EXPECT_EQ(years, std::vector<uint16_t>{uint16_t(yearOf(today()))});
    // Yesterday has no snapshot to give.
    EXPECT_EQ(f.statement(noon(today() - 1)).result, 1);
    const Statement now = f.statement(noon(today()));
    EXPECT_EQ(now.result, 0);
    EXPECT_EQ(now.cash, 1000000);
}

TEST(SimHistoryReopened, ADatabaseIsSeededOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimConfig config;
    config.databaseFile = dir.filePath(QStringLiteral("history.db"));
    // A page size this large puts every record on one page.
    config.historyPageSize = 100000;
    std::vector<size_t> counts;
    for (int run = 0; run < 2; ++run) {
        HistorySession f;
        f.startServer(config);
        ASSERT_TRUE(f.client);
        // Starts at 1, since a start and end of 0 would ask for the current month only.
        const HistoryPage all = f.history(4021, 1, localMidnight(today() + 1), 1, 0);
        ASSERT_TRUE(all.complete);
        EXPECT_EQ(all.page, kLastPage);
        counts.push_back(all.records.size());
    }
    EXPECT_GT(counts[0], 100u);
    // The second start on the same file lists the same count, so reopening did not seed the
    // history again.
    EXPECT_EQ(counts[1], counts[0]);
}
