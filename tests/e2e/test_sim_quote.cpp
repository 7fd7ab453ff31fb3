// The simulator's quotation connection with a raw client: the password login, the key update, the
// intraday chart and candles (checked against the market connection's prices), and the pushed chart
// points.
#include "core/SimServer.h"
#include "e2e/sim_market_client.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <tuple>

namespace {

// The demo credentials, used for both the quotation and the trade logins.
constexpr const char* kDemo = "demo@kavo.example";
constexpr const char* kDemoPassword = "demo1234";

struct ChartPoint {
    uint32_t time = 0, price = 0;
    // Starts at 1 so a field the parse never filled stands out, since the chart test expects 0.
    uint64_t peak = 0, unused = 1, volume = 0, turnover = 0;
};

struct IntradayChart {
    uint32_t code = 0;
    // 0xff means no answer arrived. The parsers set 0xfe when an answer was malformed.
    uint8_t result = 0xff;
    uint32_t previousClose = 0, nextBegin = 0;
    std::vector<ChartPoint> points;
};

struct Candle {
    uint32_t time = 0, open = 0, close = 0, high = 0, low = 0;
    uint64_t volume = 0, turnover = 0;
};

struct Candles {
    uint32_t code = 0;
    uint8_t type = 0, result = 0xff;
    uint32_t previousClose = 0, nextBegin = 0;
    std::vector<Candle> candles;
};

bool atHongKongMidnight(uint32_t time) {
    // Shifts to UTC+8 and tests for a whole day. For example, 16:00 UTC is 57600 seconds, and
    // 57600 + 28800 = 86400, which is midnight at UTC+8.
    return (time + 8 * 3600) % 86400 == 0;
}

QDate hongKongDate(uint32_t time) {
    // The calendar date at a fixed UTC+8 offset, the same offset the candle times use.
    return QDateTime::fromSecsSinceEpoch(time, QTimeZone(8 * 3600)).date();
}

struct SimQuote : testing::Test {
    // The quotation login takes the account password alone. start can run again with another seed,
    // which replaces both the simulator and the quotation client.
    void start(uint64_t seed = 7) {
        SimConfig config;
        config.pushIntervalMs = 0;
        config.seed = seed;
        sim = SimServer::startInProcess(config);
        ASSERT_TRUE(sim);
        quote = std::make_unique<SimTestClient>(sim->port());
        const SimQuoteLoginReply r = quote->quoteLogin(kDemo, kDemoPassword);
        ASSERT_TRUE(r.complete);
        ASSERT_EQ(r.result, 0);
    }

    // A market connection beside the quotation one, for the prices the charts must agree with, and
    // the stock list for the price steps.
    void startMarket() {
        // A trade login first, because the market login needs its live session.
        trade = std::make_unique<SimTestClient>(sim->port());
        ASSERT_EQ(trade->login(kDemo, kDemoPassword).result, 0);
        market = std::make_unique<SimTestClient>(sim->port());
        ASSERT_EQ(market->marketLogin(*trade).result, 0);
        const auto download = simDownloadStockList(*market);
        ASSERT_TRUE(download);
        list = simParseStockList(download->plain);
        ASSERT_TRUE(list);
    }

    std::optional<SimTradingRecord> priceOf(const std::string& code) {
        market->send(3151, simBody([&](util_byteios& w) {
                         // Subscribes one code with no book. Its answer's records carry the
                         // market's current figures.
                         w.write_u32(1).write_str8(code).write_u8(1).write_u8(0).write_u8(1);
                     }));
        const auto p = market->read();
        if (!p || !p->opened || p->head.command != 3151) return std::nullopt;
        util_byteios r = p->reader();
        // Skips the result byte without checking it. Only an answer with exactly one record
        // counts.
        r.read(1);
        const auto records = simParseTradingData(r);
        if (!records || records->size() != 1) return std::nullopt;
        return records->front();
    }

    const std::vector<std::pair<uint32_t, uint32_t>>& tableOf(const std::string& code) {
        // The step table behind the stock's spread key, used to check that prices fall on valid
        // ticks.
        return list->spreads.at(list->find(code)->spreadKey);
    }

    IntradayChart intraday(uint32_t code) {
        quote->send(6138,
                    simBody([&](util_byteios& w) { w.write_u32(0).write_u32(code).write_u32(0xFFFFFFFF); }));
        IntradayChart out;
        const auto p = quote->read();
        if (!p || !p->opened || p->head.command != 6138) return out;
        util_byteios r = p->reader();
        uint32_t zero = 1;
        r.read_u32(zero).read_u32(out.code).read_u8(out.result);
        if (out.result == 0) {
            uint16_t a = 1, b = 1, count = 0;
            // On result 0 the answer continues with the previous close, the next start time, two
            // u16 fields and the point count, followed by the points.
            r.read_u32(out.previousClose).read_u32(out.nextBegin).read_u16(a).read_u16(b).read_u16(count);
            for (uint16_t i = 0; i < count && r.ok; ++i) {
                ChartPoint pt;
                uint8_t kind = 1;
                r.read_u8(kind).read_u32(pt.time).read_u32(pt.price).read_u64(pt.peak).read_u64(pt.unused);
                r.read_u64(pt.volume).read_u64(pt.turnover);
                EXPECT_EQ(kind, 0);
                out.points.push_back(pt);
            }
            // The u16 fields are promoted to int, so their sum is 0 only when both are 0.
            EXPECT_EQ(a + b, 0);
        }
        // Leftover bytes, a short read or a non-zero leading word marks the chart as malformed.
        if (!r.ok || r.remaining() != 0 || zero != 0) out.result = 0xfe;
        return out;
    }

    Candles candles(uint32_t code, uint8_t type, uint32_t start) {
        quote->send(6139, simBody([&](util_byteios& w) {
                        // The same request layout as the chart, with the candle type byte and
                        // start time placed between the code and the all-ones word.
                        w.write_u32(0).write_u32(code).write_u8(type).write_u32(start).write_u32(0xFFFFFFFF);
                    }));
        Candles out;
        const auto p = quote->read();
        if (!p || !p->opened || p->head.command != 6139) return out;
        util_byteios r = p->reader();
        uint32_t zero = 1;
        // The type is echoed before the result. Candle kinds are read but not checked.
        r.read_u32(zero).read_u32(out.code).read_u8(out.type).read_u8(out.result);
        if (out.result == 0) {
            uint16_t a = 1, b = 1, count = 0;
            r.read_u32(out.previousClose).read_u32(out.nextBegin).read_u16(a).read_u16(b).read_u16(count);
            for (uint16_t i = 0; i < count && r.ok; ++i) {
                Candle c;
                uint8_t kind = 1;
                r.read_u8(kind).read_u32(c.time).read_u32(c.open).read_u32(c.close).read_u32(c.high).read_u32(
                    c.low);
                r.read_u64(c.volume).read_u64(c.turnover);
                out.candles.push_back(c);
            }
        }
        if (!r.ok || r.remaining() != 0 || zero != 0) out.result = 0xfe;
        return out;
    }

    void chartSubscription(const std::vector<std::tuple<uint32_t, uint64_t, uint8_t>>& records) {
        // Each record is a zero word, a u32 code, a u64 type and a u8 action, where 1 adds and 0
        // removes as the later calls show.
        const std::vector<uint8_t> request = simBody([&](util_byteios& w) {
            w.write_u16(uint16_t(records.size()));
            for (const auto& [code, type, action] : records)
                w.write_u32(0).write_u32(code).write_u64(type).write_u8(action);
        });
        quote->send(6201, request);
        const auto p = quote->read();
        ASSERT_TRUE(p && p->opened && p->head.command == 6201);
        // The records come back as sent, behind the result.
        std::vector<uint8_t> expected{0};
        // The answer is a 0 result followed by the request bytes exactly as they were sent.
        expected.insert(expected.end(), request.begin(), request.end());
        EXPECT_EQ(p->body, expected);
    }

    void expectNextIsKeepAlive() {
        // The quotation connection's keep-alive. It passes only if nothing was queued ahead of it.
        const uint32_t serial = quote->sendSec(5003);
        const auto p = quote->read();
        ASSERT_TRUE(p && p->opened);
        EXPECT_EQ(p->head.command, 5003);
        EXPECT_EQ(p->head.serial, serial);
        EXPECT_EQ(p->body, std::vector<uint8_t>{0});
    }

    std::unique_ptr<SimServer> sim;
    std::unique_ptr<SimTestClient> quote, trade, market;
    std::optional<SimStockList> list;
};

} // namespace

TEST_F(SimQuote, LoginTakesTheAccountPassword) {
    start();
    EXPECT_EQ(sim->connectionCount(SimSession::Kind::Quotation), 1);
    // A quotation login makes no trade session.
    EXPECT_EQ(sim->sessionCount(), 0); // no trade session needed, none made
    expectNextIsKeepAlive();

    const struct {
        const char* login;
        const char* password;
    } refused[] = {{kDemo, "wrong-password"}, {"nobody@kavo.example", kDemoPassword}};
    for (const auto& k : refused) {
        SCOPED_TRACE(k.login);
        SimTestClient c(sim->port());
        const SimQuoteLoginReply r = c.quoteLogin(k.login, k.password);
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.result, 255);
        EXPECT_FALSE(r.message.empty());
        EXPECT_TRUE(c.waitForDisconnect());
    }
    // Neither refusal left its connection counted.
    EXPECT_EQ(sim->connectionCount(SimSession::Kind::Quotation), 1);

    SimTestClient again(sim->port());
    // The account number works as the quotation login too.
    const SimQuoteLoginReply r = again.quoteLogin("80000001", kDemoPassword);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.zeroes);
    EXPECT_EQ(r.keyUpdateInterval, 300);
    EXPECT_EQ(r.keepAliveInterval, 60);
    EXPECT_NE(r.quoteKey, kv_key{});
}

TEST_F(SimQuote, KeyUpdateAndTheSecurityCounter) {
    start();
    const kv_key oldKey = quote->keys.info_key;
    quote->sendSec(5004);
    const auto p = quote->read();
    ASSERT_TRUE(p && p->opened && p->head.command == 5004);
    util_byteios r = p->reader();
    uint8_t result = 1;
    kv_key newKey{};
    r.read_u8(result).read(newKey.data(), 16);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(result, 0);
    EXPECT_NE(newKey, oldKey);
    std::vector<uint8_t> plain(p->wire.size());
    // The reply fails to open under the new key (-1), so the key update's reply is sealed with the
    // old one.
    EXPECT_EQ(kv_open_reply(5004, {nullptr, newKey.data(), nullptr}, p->wire.data(), uint32_t(p->wire.size()),
                            plain.data(), uint32_t(plain.size())),
              -1);
    quote->keys.set_info_key(newKey.data());

    // A replayed counter is refused; the next one is served under the new key.
    quote->send(5003, simBody([&](util_byteios& w) { w.write_u32(quote->sec); }));
    const uint32_t serial = quote->sendSec(5003);
    const auto next = quote->read();
    ASSERT_TRUE(next && next->opened);
    EXPECT_EQ(next->head.serial, serial);
    EXPECT_EQ(kv_open_reply(5003, {nullptr, newKey.data(), nullptr}, next->wire.data(),
                            uint32_t(next->wire.size()), plain.data(), uint32_t(plain.size())),
              1);
}

TEST_F(SimQuote, IntradayChartAddsUpToTheDayTheMarketReports) {
    start();
    startMarket();
    // Three ticks move the market before it is compared with the chart.
    sim->advanceMarket(3);
    const auto price = priceOf("00700");
    ASSERT_TRUE(price);
    const IntradayChart chart = intraday(700);
    ASSERT_EQ(chart.result, 0);
    EXPECT_EQ(chart.code, 700u);
    EXPECT_EQ(chart.previousClose, price->previousClose);
    // The chart holds at least 120 minute points of the day's earlier trading.
    ASSERT_GE(chart.points.size(), 120u); // the day's past is there from the start
    uint64_t volume = 0, turnover = 0;
    uint32_t time = 0;
    for (const ChartPoint& p : chart.points) {
        EXPECT_EQ(p.time % 60, 0u);
        EXPECT_GT(p.time, time);
        time = p.time;
        EXPECT_TRUE(simOnTick(tableOf("00700"), p.price)) << p.price;
        // In these answers the peak field always equals the minute's volume, and the unused field
        // is 0.
        EXPECT_EQ(p.peak, p.volume);
        EXPECT_EQ(p.unused, 0u);
        volume += p.volume;
        turnover += p.turnover;
    }
    // The minutes' volume and turnover add up to the day's totals the market reports, and the last
    // point's price is the current price.
    EXPECT_EQ(volume, price->volume);
    EXPECT_EQ(turnover, price->turnover);
    EXPECT_EQ(chart.points.back().price, price->current);
    // The next start is the minute after the last point.
    EXPECT_EQ(chart.nextBegin, chart.points.back().time + 60);

    const IntradayChart unknown = intraday(99998);
    // An unknown code answers result 1 and still echoes the code.
    EXPECT_EQ(unknown.result, 1);
    EXPECT_EQ(unknown.code, 99998u);
}

TEST_F(SimQuote, CandlesHaveASeededPastThatEndsInToday) {
    start();
    startMarket();
    const auto price = priceOf("00005");
    ASSERT_TRUE(price);
    const auto& table = tableOf("00005");
    const uint32_t now = uint32_t(QDateTime::currentSecsSinceEpoch());

    // 17280000 seconds is 200 × 86400, so the request covers 200 days of daily candles (type 2).
    const Candles days = candles(5, 2, now - 17280000);
    ASSERT_EQ(days.result, 0);
    EXPECT_EQ(days.type, 2);
    // The weekdays of 200 days number about 143, so the count must lie between 135 and 146.
    ASSERT_GE(days.candles.size(), 135u); // the weekdays of 200 days
    ASSERT_LE(days.candles.size(), 146u);
    uint32_t time = 0;
    for (const Candle& c : days.candles) {
        SCOPED_TRACE(c.time);
        EXPECT_TRUE(atHongKongMidnight(c.time));
        EXPECT_GT(c.time, time);
        time = c.time;
        for (const uint32_t p : {c.open, c.close, c.high, c.low})
            EXPECT_TRUE(simOnTick(table, p)) << p;
        EXPECT_GE(c.high, std::max(c.open, c.close));
        EXPECT_LE(c.low, std::min(c.open, c.close));
        EXPECT_GT(c.volume, 0u);
    }
    EXPECT_TRUE(simOnTick(table, days.previousClose));
    // Today's candle is the market's day; yesterday closed at the previous close.
    const Candle& today = days.candles.back();
    EXPECT_EQ(hongKongDate(today.time), hongKongDate(now));
    EXPECT_EQ(today.close, price->current);
    EXPECT_EQ(today.volume, price->volume);
    EXPECT_EQ(today.high, price->high);
    EXPECT_EQ(today.low, price->low);
    // The second-to-last day closed at the market's previous close.
    EXPECT_EQ(days.candles[days.candles.size() - 2].close, price->previousClose);
    // The next start is the day after today's candle.
    EXPECT_EQ(days.nextBegin, today.time + 86400);

    // Weeks and months gather the same days.
    const Candles weeks = candles(5, 3, now - 17280000);
    ASSERT_EQ(weeks.result, 0);
    ASSERT_GT(weeks.candles.size(), 20u);
    // The first week is skipped because it may start before the first daily candle, and its sum
    // would then miss days.
    for (size_t i = 1; i < weeks.candles.size(); ++i) { // the first week may start before the days
        const Candle& w = weeks.candles[i];
        EXPECT_EQ(hongKongDate(w.time).dayOfWeek(), Qt::Monday);
        uint64_t sum = 0;
        for (const Candle& d : days.candles)
            if (d.time >= w.time && d.time < w.time + 7 * 86400) sum += d.volume;
        EXPECT_EQ(w.volume, sum) << hongKongDate(w.time).toString().toStdString();
    }
    EXPECT_EQ(weeks.candles.back().close, price->current);
    // 535680000 seconds is 6200 days of monthly candles (type 4). Each month candle starts on the
    // 1st.
    const Candles months = candles(5, 4, now - 535680000);
    ASSERT_EQ(months.result, 0);
    ASSERT_GT(months.candles.size(), 100u); // ten years of past
    for (const Candle& m : months.candles) {
        EXPECT_EQ(hongKongDate(m.time).day(), 1);
        // The past wanders around the stock's usual price; it never runs off to the price limits.
        EXPECT_GT(m.low, price->current / 10) << hongKongDate(m.time).toString().toStdString();
        EXPECT_LT(m.high, price->current * 10) << hongKongDate(m.time).toString().toStdString();
    }
    // Type 5 and the unknown code both answer result 1.
    EXPECT_EQ(candles(5, 5, 0).result, 1);
    EXPECT_EQ(candles(99998, 2, 0).result, 1);

    // The same seed gives the same past, another seed another.
    const std::vector<Candle> past(days.candles.begin(), days.candles.end() - 1);
    const auto pastOf = [&](uint64_t seed) {
        // Restarts the simulator and the quotation client with the given seed.
        start(seed);
        Candles again = candles(5, 2, now - 17280000);
        again.candles.pop_back();
        return again.candles;
    };
    const auto same = pastOf(7);
    ASSERT_EQ(same.size(), past.size());
    for (size_t i = 0; i < past.size(); ++i)
        EXPECT_TRUE(same[i].close == past[i].close && same[i].volume == past[i].volume) << i;
    const auto other = pastOf(8);
    // A different seed must differ in the length or in at least one close.
    EXPECT_FALSE(other.size() == past.size() &&
                 std::equal(other.begin(), other.end(), past.begin(),
                            [](const Candle& a, const Candle& b) { return a.close == b.close; }));
}

TEST_F(SimQuote, SubscribedChartsArePushedEveryTick) {
    start();
    // Subscribes 700 and 5 at type 256, and 700 again at type 1.
    chartSubscription({{700, 256, 1}, {5, 256, 1}, {700, 1, 1}});

    const auto readPush = [&]() -> std::map<uint32_t, ChartPoint> {
        std::map<uint32_t, ChartPoint> out;
        const auto p = quote->read();
        if (!p || !p->opened || p->head.command != 6202) return out;
        util_byteios r = p->reader();
        uint16_t groups = 0;
        // The push layout is a u16 group count, then each group as a zero word, the code and its
        // entries, then each entry as a u64 type, a u32 and its points.
        r.read_u16(groups);
        for (uint16_t g = 0; g < groups && r.ok; ++g) {
            uint32_t zero = 1, code = 0;
            uint16_t entries = 0;
            r.read_u32(zero).read_u32(code).read_u16(entries);
            EXPECT_EQ(entries, 1);
            for (uint16_t e = 0; e < entries && r.ok; ++e) {
                uint64_t type = 0;
                uint32_t unused = 1;
                uint16_t points = 0;
                r.read_u64(type).read_u32(unused).read_u16(points);
                EXPECT_EQ(type, 256u);
                // Each group carries one type-256 entry holding one point. The type-1 subscription
                // adds nothing to the push.
                EXPECT_EQ(points, 1);
                for (uint16_t i = 0; i < points && r.ok; ++i) {
                    uint8_t kind = 0;
                    ChartPoint pt;
                    // A pushed point is kind 2 and has no peak or unused fields, unlike a chart
                    // point.
                    r.read_u8(kind).read_u32(pt.time).read_u32(pt.price).read_u64(pt.volume).read_u64(
                        pt.turnover);
                    EXPECT_EQ(kind, 2);
                    out[code] = pt;
                }
            }
        }
        EXPECT_TRUE(r.ok && r.remaining() == 0);
        return out;
    };

    sim->advanceMarket(1);
    const auto first = readPush();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_TRUE(first.count(700) && first.count(5));
    // The pushed point is the chart's running point of this minute.
    const IntradayChart chart = intraday(700);
    ASSERT_EQ(chart.result, 0);
    ASSERT_FALSE(chart.points.empty());
    const ChartPoint& last = chart.points.back();
    const ChartPoint& pushed = first.at(700);
    // The pushed point must equal the chart's running point for this minute.
    EXPECT_EQ(pushed.time, last.time);
    EXPECT_EQ(pushed.price, last.price);
    EXPECT_EQ(pushed.volume, last.volume);
    EXPECT_EQ(pushed.turnover, last.turnover);
    EXPECT_EQ(pushed.time % 60, 0u);

    // Removing 5 leaves only 700 in the next push.
    chartSubscription({{5, 256, 0}});
    sim->advanceMarket(1);
    const auto second = readPush();
    ASSERT_EQ(second.size(), 1u);
    ASSERT_TRUE(second.count(700));
    // The same minute grown, or the next one begun.
    const ChartPoint& grown = second.at(700);
    if (grown.time == pushed.time)
        EXPECT_GT(grown.volume, pushed.volume);
    else
        EXPECT_GT(grown.time, pushed.time);

    chartSubscription({{700, 256, 0}});
    sim->advanceMarket(1);
    // With 700's type-256 record removed, only the type-1 record remains, and the tick pushes
    // nothing.
    expectNextIsKeepAlive(); // only type 256 is pushed: (700, 1) brings nothing
}
