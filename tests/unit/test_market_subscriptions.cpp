// Price subscriptions counted by observer, and what the market connection asks the server for.
#include "market/KLMarketSocket.h"
#include "model/KLSymbol.h"
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "support/captured_requests.h"
#include "support/kl_test_util.h"

namespace {

// One decoded entry of a subscription request: the stock code and its two level bytes. The
// defaulted == lets a whole expected list be compared in one check.
struct Level {
    QString code;
    uint8_t price, table;
    bool operator==(const Level&) const = default;
};

// Decodes each captured request as command 3151: a u32 count, then count entries of a str8 code
// and three bytes, where the third byte must repeat the first. Entries from all requests go into
// one list in send order, so a test can state every request it expects at once.
std::vector<Level> levels(const std::vector<KLCapturedRequest>& requests) {
    std::vector<Level> out;
    for (const auto& request : requests) {
        EXPECT_EQ(request.head.command, 3151);
        util_byteios r = request.reader();
        uint32_t count = 0;
        r.read_u32(count);
        for (uint32_t i = 0; i < count; ++i) {
            std::string code;
            uint8_t price = 0, table = 0, again = 0;
            r.read_str8(code).read_u8(price).read_u8(table).read_u8(again);
            // The echoed byte must match the price level and is then dropped from the result.
            EXPECT_EQ(price, again);
            out.push_back({QString::fromStdString(code), price, table});
        }
        // A read past the end clears ok, and zero remaining proves that the count covered the
        // whole body; together they catch both a short request and a padded one.
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.remaining(), 0u);
    }
    return out;
}

// Marks both the price and the statistics fields, so applying the record updates price, previous
// close and the fixed volume of 500 on a watched symbol.
KLPriceRecordRef record(const QString& code, uint32_t price, uint32_t close) {
    auto r = std::make_shared<KLPriceRecord>();
    r->code = code;
    r->current = price;
    r->close = close;
    r->volume = 500;
    r->fields = KLPriceRecord::Price | KLPriceRecord::Statistics;
    return r;
}

} // namespace

// Two observers watch one code, one with the flag false and one with it true. The second level
// byte follows whether any remaining observer asked with true, and the first drops to 0 only when
// the last observer goes.
TEST(MarketSubscriptions, LevelsFollowTheObservers) {
    KLConnectionFixture<KLMarketSocket> f;
    int a = 0, b = 0;
    f.run([&](auto& c) { c.mktSubscribeStocks({"00700"}, false, &a); });
    f.run([&](auto& c) { c.mktSubscribeStocks({"00700"}, true, &b); });
    // Each subscribe sends its own request: a (false) gives {1, 0}, and adding b (true) raises it
    // to {1, 1}.
    EXPECT_EQ(levels(f.connection->take()), (std::vector<Level>{{"00700", 1, 0}, {"00700", 1, 1}}));

    // Removing b, the only observer that asked with true, lowers the second byte back to 0 while a
    // keeps the first at 1.
    f.run([&](auto& c) { c.mktUnsbscribeObserver(&b); });
    EXPECT_EQ(levels(f.connection->take()), (std::vector<Level>{{"00700", 1, 0}}));

    f.run([&](auto& c) { c.mktUnsbscribeObserver(&a); });
    EXPECT_EQ(levels(f.connection->take()), (std::vector<Level>{{"00700", 0, 0}}));
    // Removing the last observer by observer deletes the whole subscription record. Compare the
    // next test, where unsubscribing by code keeps it.
    f.run([&](auto& c) { EXPECT_FALSE(c.subscription("00700").has_value()); });
}

TEST(MarketSubscriptions, UnsubscribingSomeStocksKeepsTheEmptiedRecord) {
    KLConnectionFixture<KLMarketSocket> f;
    int a = 0, b = 0;
    f.run([&](auto& c) { c.mktSubscribeStocks({"00005", "00388"}, false, &a); });
    f.run([&](auto& c) { c.mktSubscribeStocks({"00388"}, false, &b); });
    // Discards the requests sent during setup, so the next expectation sees only what the
    // unsubscribe sends.
    f.connection->take();

    f.run([&](auto& c) { c.mktUnsbscribeStocks({"00005", "00388"}, &a); });
    // 00388 keeps b, so only 00005 falls.
    EXPECT_EQ(levels(f.connection->take()), (std::vector<Level>{{"00005", 0, 0}}));
    // Unsubscribing by code empties 00005's observer set but leaves its record in place.
    f.run([&](auto& c) {
        ASSERT_TRUE(c.subscription("00005").has_value());
        EXPECT_TRUE(c.subscription("00005")->priceObservers.isEmpty());
    });
}

TEST(MarketSubscriptions, ARecordWithoutACodeSendsNothing) {
    KLConnectionFixture<KLMarketSocket> f;
    int a = 0;
    // One empty code in the list suppresses the whole request: even 00700, which alone would be
    // sent, is not asked for.
    f.run([&](auto& c) { c.mktSubscribeStocks({"00700", ""}, false, &a); });
    EXPECT_TRUE(f.connection->take().empty());
    // An empty list sends nothing either.
    f.run([&](auto& c) { c.mktSubscribes({}); });
    EXPECT_TRUE(f.connection->take().empty());
}

TEST(MarketSubscriptions, PricesReachTheWatchlistAndANewObserverGetsTheCachedOne) {
    KLConnectionFixture<KLMarketSocket> f;
    auto user = std::make_shared<KLUser>();
    auto symbol = std::make_shared<KLSymbol>();
    symbol->setCode(QStringLiteral("00700"));
    symbol->setPrice(3000);
    user->setFavStocks({symbol});
    // The symbol sits in the data centre user's watchlist; applying trading data updates that
    // object itself, which the checks read back.
    KLDataCenter::defaultCenter()->setUser(user);

    int a = 0, b = 0;
    f.run([&](auto& c) { c.mktSubscribeStocks({"00700"}, false, &a); });
    KLNotificationRecorder rec({kKLNotifyMktTradingResponsed});
    // Applied with the push flag true, so the notification's userInfo carries Push together with
    // the record under its code.
    f.connection->applyTradingData({{"00700", record("00700", 3250, 3100)}}, true);
    ASSERT_TRUE(rec.waitFor(kKLNotifyMktTradingResponsed));
    const QVariantMap info = rec.named(kKLNotifyMktTradingResponsed).front().userInfo;
    EXPECT_TRUE(info.value("Push").toBool());
    EXPECT_EQ(info.value("00700").value<KLPriceRecordRef>()->current, 3250u);
    EXPECT_EQ(symbol->price(), 3250);
    // The old price keeps the watchlist's previous 3000. The change is measured against the
    // previous close, not the old price: 3250 − 3100 = 150.
    EXPECT_EQ(symbol->oldPrice(), 3000);
    EXPECT_EQ(symbol->previousClose(), 3100);
    EXPECT_EQ(symbol->change(), 150);
    EXPECT_EQ(symbol->volume(), 500);

    // A push of the book alone leaves the price and the day's figures as they were.
    auto bookOnly = std::make_shared<KLPriceRecord>();
    bookOnly->code = QStringLiteral("00700");
    bookOnly->fields = KLPriceRecord::Book;
    // Ten default book entries, with only the Book field marked.
    bookOnly->options = QList<SLPriceOption>(10);
    rec.clear();
    f.connection->applyTradingData({{"00700", bookOnly}}, true);
    ASSERT_TRUE(rec.waitFor(kKLNotifyMktTradingResponsed));
    EXPECT_EQ(symbol->price(), 3250);
    EXPECT_EQ(symbol->previousClose(), 3100);
    EXPECT_EQ(symbol->volume(), 500);

    rec.clear();
    // A second observer of a code that already has a price gets that cached record in a
    // notification at once. The missing Push key is what tells a cache replay apart from a server
    // push.
    f.run([&](auto& c) { c.mktSubscribeStocks({"00700"}, false, &b); });
    ASSERT_TRUE(rec.waitFor(kKLNotifyMktTradingResponsed));
    const QVariantMap cached = rec.named(kKLNotifyMktTradingResponsed).front().userInfo;
    EXPECT_EQ(cached.value("00700").value<KLPriceRecordRef>()->current, 3250u);
    EXPECT_FALSE(cached.contains("Push"));
}
