// The quotation connection: who may open it, chart subscriptions, and the chart decoders.
#include "market/KLQuotationSocket.h"
#include "model/KLKLineItem.h"
#include "model/KLSymbolData.h"
#include "model/KLUser.h"
#include "protocol/kv_packer.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "support/KLDeployment.h"
#include "support/captured_requests.h"
#include "support/kl_test_util.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Decodes one reply body on the connection's queue.
void feed(KLConnectionFixture<KLQuotationSocket>& f, uint16_t command, const std::vector<uint8_t>& body) {
    // Runs the socket's decoder for this command as if the server had replied with this body, so
    // any notifications it posts can be recorded.
    f.receive(command, body);
}

// One bar for candleReply: open and close both take close, and high and low sit 10 above and below
// it, so the expected price range follows directly from the close values.
struct Candle {
    uint32_t close;
    uint64_t volume, turnover;
};

// Builds a 6139 reply body for code 700 and chart type 2. After the header comes a u16 count and
// one 37-byte record per candle (flag, time, four prices, two u64 values). The 8192-byte buffer
// holds the 32-byte preamble plus up to 220 records.
std::vector<uint8_t> candleReply(const std::vector<Candle>& candles) {
    std::vector<uint8_t> b(8192);
    util_byteios w(b.data(), uint32_t(b.size()));
    w.write_u32(0).write_u32(700).write_u8(2).write_u8(0).write_u32(5000).write_u32(123);
    w.write_u16(1).write_u32(1).write_u32(2).write_u16(0); // one pair list entry, then none
    w.write_u16(uint16_t(candles.size()));
    // The time is advanced before each record is written, so the first candle is stamped
    // 1700086400 and each later one falls a day after the one before.
    uint32_t t = 1700000000;
    for (const Candle& c : candles)
        w.write_u8(0)
            .write_u32(t += 86400)
            .write_u32(c.close)
            .write_u32(c.close)
            .write_u32(c.close + 10)
            .write_u32(c.close - 10)
            .write_u64(c.volume)
            .write_u64(c.turnover);
    // Trims to the bytes actually written: for 26 candles, 32 + 26 × 37 = 994.
    b.resize(w.wpos);
    return b;
}

// The (code, action) records of every 6201 request the connection sent since the last look.
std::vector<std::pair<uint32_t, uint8_t>> subscriptionRecords(KLConnectionFixture<KLQuotationSocket>& f) {
    std::vector<std::pair<uint32_t, uint8_t>> out;
    // take() empties the captured requests, so each call sees only what was sent since the
    // previous call.
    for (const auto& request : f.connection->take()) {
        EXPECT_EQ(request.head.command, 6201);
        util_byteios r = request.reader();
        uint16_t count = 0;
        r.read_u16(count);
        // Each record is 17 bytes: a leading u32 that is read but not checked, the code, a u64
        // type that must equal the 256 passed when subscribing, and an action byte (1 adds, 0
        // removes in the tests below).
        for (uint16_t i = 0; i < count; ++i) {
            uint32_t zero = 0, code = 0;
            uint64_t type = 0;
            uint8_t action = 0;
            r.read_u32(zero).read_u32(code).read_u64(type).read_u8(action);
            EXPECT_EQ(type, 256u);
            out.emplace_back(code, action);
        }
        // The records must account for the whole body, so a count that disagrees with the records
        // sent fails here.
        EXPECT_EQ(r.remaining(), 0u);
    }
    return out;
}

} // namespace

// With user 1000001 logged in, the table passes only when quotation is enabled, the app is in
// production, and the designated account is either that ID or "*". An empty designation fails.
TEST(Quotation, OnlyADesignatedAccountInProductionConnects) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    auto user = std::make_shared<KLUser>();
    user->setUserID(1000001);
    center->setUser(user);
    center->setIsLogined(true);
    KLDeployment& d = KLDeployment::shared();
    struct Case {
        QString designated;
        bool production, enabled, expected;
    };
    const Case table[] = {
        {"1000001", true, true, true}, {"1000002", true, true, false},  {"", true, true, false},
        {"*", true, true, true},       {"1000001", false, true, false}, {"1000001", true, false, false},
    };
    // All three settings are rewritten each round, so no case inherits a value from the one before
    // it.
    for (const Case& c : table) {
        d.setQuotationAccount(c.designated);
        d.setQuotationEnabled(c.enabled);
        center->setAppProductEnv(c.production);
        EXPECT_EQ(KLQuotationSocket::allowedForCurrentUser(), c.expected)
            << c.designated.toStdString() << " " << c.production << " " << c.enabled;
    }
}

// Two observers on one code share a single server subscription: the second subscribe sends
// nothing, removing one observer keeps the record, and only the last observer's departure sends
// the removal record.
TEST(Quotation, SubscribingTwiceSendsTheRecordOnceAndTheLastObserverRemovesIt) {
    KLConnectionFixture<KLQuotationSocket> f;
    int a = 0, b = 0;
    // Each call drains the captured requests, so each comparison covers only the step just run.
    const auto records = [&] { return subscriptionRecords(f); };
    f.run([&](auto& c) { c.infoSubscribeStocks({"00700"}, 256, &a); });
    f.run([&](auto& c) { c.infoSubscribeStocks({"00700"}, 256, &b); });
    EXPECT_EQ(records(), (std::vector<std::pair<uint32_t, uint8_t>>{{700, 1}}));
    f.run([&](auto& c) { c.infoUnsubscribeStocks({"00700"}, 256, &a); });
    EXPECT_TRUE(records().empty());
    // Dropping observer b removes every subscription it still holds; with a gone, no observer
    // remains for 700.
    f.run([&](auto& c) { c.infoUnsubscribeObserver(&b); });
    EXPECT_EQ(records(), (std::vector<std::pair<uint32_t, uint8_t>>{{700, 0}}));
    f.run([&](auto& c) { EXPECT_TRUE(c.subscriptions().isEmpty()); });
}

// A 5011 reply makes the socket send an add record for each code still subscribed, here 700 and 5.
TEST(Quotation, ANewLoginAsksAgainForTheChartsStillSubscribed) {
    KLConnectionFixture<KLQuotationSocket> f;
    int observer = 0;
    f.run([&](auto& c) { c.infoSubscribeStocks({"00700", "00005"}, 256, &observer); });
    // Discards the initial subscribe requests, so only those caused by the login reply are
    // examined.
    f.connection->take();
    std::vector<uint8_t> reply(128);
    util_byteios w(reply.data(), uint32_t(reply.size()));
    // Aggregate initialization sets the first three bytes and zeroes the other thirteen.
    const uint8_t key[16] = {1, 2, 3};
    w.write_u8(0).write_u64(0).write_u8(0).write_u8(0).write_u64(0).write(key, 16).write(key, 16);
    w.write_u16(600).write_u16(30).write_u32(7).write_u64(0).write_u8(0).write_u8(0).write_u16(0);
    reply.resize(w.wpos);
    feed(f, 5011, reply);
    std::vector<std::pair<uint32_t, uint8_t>> asked = subscriptionRecords(f);
    // Resent records may come in any order, so they are sorted by code before the comparison.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::pair<uint32_t, uint8_t>>{{5, 1}, {700, 1}}));
    f.run([&](auto& c) { c.infoUnsubscribeObserver(&observer); });
}

// The start time depends on the chart type. Types 2, 3 and 4 look back 200, 1400 and 6200 days
// (17280000, 120960000 and 535680000 seconds divided by 86400), and type 5 starts at 0.
TEST(Quotation, CandleRequestsLookBackByType) {
    KLConnectionFixture<KLQuotationSocket> f;
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const std::pair<int, int64_t> table[] = {{2, 17280000}, {3, 120960000}, {4, 535680000}, {5, -1}};
    for (const auto& [type, back] : table) {
        f.run([&](auto& c) { c.infoKline("00700", type); });
        const auto sent = f.connection->take();
        ASSERT_EQ(sent.size(), 1u);
        util_byteios r = sent[0].reader();
        uint32_t zero = 0, code = 0, start = 0, end = 0;
        uint8_t t = 0;
        r.read_u32(zero).read_u32(code).read_u8(t).read_u32(start).read_u32(end);
        EXPECT_EQ(code, 700u);
        EXPECT_EQ(t, type);
        EXPECT_EQ(end, 0xFFFFFFFFu);
        if (back < 0)
            EXPECT_EQ(start, 0u);
        else
            EXPECT_NEAR(double(start), double(now - back), 5.0);
    }
}

// Candle i has close 1000·i, volume 10·i and turnover 10·i·1000·i, so each candle's own ratio is
// 1000·i. Candle 3 has close 0 and is dropped, leaving 25 items.
TEST(Quotation, CandleMovingAveragesUseTheLastKeptCandles) {
    KLConnectionFixture<KLQuotationSocket> f;
    std::vector<Candle> candles;
    for (uint32_t i = 1; i <= 26; ++i)
        candles.push_back({i == 3 ? 0u : 1000 * i, 10 * i, 10 * i * 1000 * i}); // candle 3 is skipped
    KLNotificationRecorder rec({kKLNotifyKLineData});
    feed(f, 6139, candleReply(candles));
    ASSERT_TRUE(rec.waitFor(kKLNotifyKLineData));
    const KLSymbolDataRef data =
        rec.named(kKLNotifyKLineData).front().userInfo.value(kKLResponseData).value<KLSymbolDataRef>();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->items().size(), 25);
    // Reference value: summed turnover over summed volume for up to n items ending at index last,
    // with fewer items near the start. The result is truncated to int32 after a float division,
    // and the checks below expect the socket to match it exactly.
    auto ma = [&](int last, int n) {
        double turnover = 0, volume = 0;
        for (int k = std::max(0, last - n + 1); k <= last; ++k) {
            const auto& item = data->items()[k];
            turnover += double(item->turnover());
            volume += double(item->volume());
        }
        return int32_t(float(turnover) / float(volume));
    };
    // Item 24 comes from candle 26 because candle 3 is missing, so its 20-item window starts at
    // item 5, which is candle 7.
    const auto last = std::static_pointer_cast<KLKLineItem>(data->items()[24]);
    EXPECT_EQ(last->ma20(), ma(24, 20)); // kept candles 6 to 25
    EXPECT_EQ(last->ma10(), ma(24, 10));
    EXPECT_EQ(last->ma5(), ma(24, 5));
    const auto first = std::static_pointer_cast<KLKLineItem>(data->items()[0]);
    EXPECT_EQ(first->ma20(), 1000); // a single candle: its own turnover over volume
    EXPECT_EQ(data->type(), 2);
    // Low 990 is candle 1's low (1000 − 10), and high 26010 is candle 26's high (26000 + 10). The
    // dropped zero-close candle does not pull the low down.
    EXPECT_EQ(data->priceLow(), 990);
    EXPECT_EQ(data->priceHigh(), 26010);
}

// Three points are priced 6100, 0 and 5900, and the zero-priced point is left out of the items,
// the totals and the extremes.
TEST(Quotation, IntradayPointsWithoutPriceAreLeftOut) {
    KLConnectionFixture<KLQuotationSocket> f;
    std::vector<uint8_t> b(1024);
    util_byteios w(b.data(), uint32_t(b.size()));
    w.write_u32(0).write_u32(5).write_u8(0).write_u32(6000).write_u32(77).write_u16(0).write_u16(0).write_u16(
        3);
    // Each point writes a value of 50·(i+1), a zero, 10, and 10·price; the checks below read which
    // of these feed the totals.
    const uint32_t prices[] = {6100, 0, 5900};
    for (uint32_t i = 0; i < 3; ++i)
        w.write_u8(0)
            .write_u32(100 + i)
            .write_u32(prices[i])
            .write_u64(50 * (i + 1))
            .write_u64(0)
            .write_u64(10)
            .write_u64(10 * prices[i]);
    b.resize(w.wpos);
    KLNotificationRecorder rec({kKLNotifySharingData});
    feed(f, 6138, b);
    ASSERT_TRUE(rec.waitFor(kKLNotifySharingData));
    const KLSymbolDataRef data =
        rec.named(kKLNotifySharingData).front().userInfo.value(kKLResponseData).value<KLSymbolDataRef>();
    ASSERT_EQ(data->items().size(), 2);
    EXPECT_EQ(data->volumeTotal(), 20u);
    // volumeTotal sums the 10 from each kept point, giving 20, and the running average divides the
    // summed 10·price values by it.
    EXPECT_EQ(data->items()[1]->average(), 6000); // (61000 + 59000) / 20
    EXPECT_EQ(data->priceHigh(), 6100);
    EXPECT_EQ(data->priceLow(), 5900);
    // 150 is the third point's 50 × 3 value, not one of the 10s that volumeTotal sums.
    EXPECT_EQ(data->volumeHigh(), 150u);
    // Data decoded from this reply is marked as not pushed.
    EXPECT_FALSE(data->push());
}
