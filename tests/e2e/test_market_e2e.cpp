// Market data end to end: after the trade login the market connection logs in, fetches the stock
// list and serves live prices to subscribers.
#include "market/KLMarketSocket.h"
#include "model/KLStockList.h"
#include "model/KLSymbol.h"
#include "trade_e2e_fixture.h"

namespace {

// Both tests use this setup. The simulated market stays open whatever the clock says and pushes
// every 100 ms, so the waits for pushed prices below end quickly.
SimConfig marketConfig() {
    SimConfig config;
    config.alwaysOpen = true;
    config.pushIntervalMs = 100;
    return config;
}

} // namespace

TEST_F(TradeE2E, LoginFetchesTheStockListAndPricesReachTheWatchlist) {
    startSim(marketConfig());
    // The recorder is built before login so that it records the notifications sent during login,
    // which include the stock list download.
    KLNotificationRecorder market(
        {kKLNotifyStockListFinishDownload, kKLNotifyMktTradingResponsed, kKLNotifyFavStocksDownloaded});
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(market.waitFor(kKLNotifyStockListFinishDownload));
    const KLStockListRef list = KLDataCenter::defaultCenter()->stockList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->stocks.contains(QStringLiteral("00700")));
    // The lot unit must be positive because the orders tests size every order by it.
    EXPECT_GT(list->stocks.value(QStringLiteral("00700"))->unit(), 0u);
    EXPECT_FALSE(list->spreads.isEmpty());

    // The demo watchlist, downloaded after the stock list, holds 00700.
    ASSERT_TRUE(market.waitFor(kKLNotifyFavStocksDownloaded));
    KLSymbolRef tencent;
    for (const KLSymbolRef& s : KLDataCenter::defaultCenter()->user()->favStocks())
        if (s->code() == QStringLiteral("00700")) tencent = s;
    ASSERT_TRUE(tencent);

    int priceObserver = 0, bookObserver = 0;
    // Only the second subscription asks for the order book. The two locals are passed by address
    // and act as observer tokens.
    service->mktSubscribeStocks({QStringLiteral("00700")}, false, &priceObserver);
    service->mktSubscribeStocks({QStringLiteral("00005")}, true, &bookObserver);

    // Returns the first record for code among the recorded trading notifications whose Push flag
    // equals pushed. This keeps the subscription reply (false) apart from later pushes (true).
    auto latest = [&](const QString& code, bool pushed) -> KLPriceRecordRef {
        for (const auto& n : market.named(kKLNotifyMktTradingResponsed)) {
            if (n.userInfo.value("Push").toBool() != pushed) continue;
            if (const auto r = n.userInfo.value(code).value<KLPriceRecordRef>()) return r;
        }
        return nullptr;
    };
    // The reply carries the first prices; pushes follow.
    ASSERT_TRUE(klWaitFor([&] { return latest("00700", false) && latest("00005", false); }));
    EXPECT_GT(latest("00700", false)->current, 0u);
    EXPECT_FALSE(latest("00700", false)->hasOptions());
    ASSERT_TRUE(latest("00005", false)->hasOptions());
    // The book requested for 00005 has ten entries. The orders tests read index 4 of it as the
    // best ask.
    EXPECT_EQ(latest("00005", false)->options.size(), 10);
    // The reply also updates the watchlist's own symbol object, which is found by code above.
    EXPECT_GT(tencent->price(), 0);
    EXPECT_GT(tencent->previousClose(), 0);

    ASSERT_TRUE(klWaitFor([&] { return latest("00700", true) != nullptr; }));
    // Only subscribed codes are pushed.
    for (const auto& n : market.named(kKLNotifyMktTradingResponsed))
        for (auto it = n.userInfo.cbegin(); it != n.userInfo.cend(); ++it)
            EXPECT_TRUE(it.key() == "Push" || it.key() == "00700" || it.key() == "00005")
                << it.key().toStdString();

    // Prices sit on valid ticks of the instrument's table.
    const KLPriceRecordRef pushed = latest("00700", true);
    KLStock probe;
    probe.setSpreadKey(list->stocks.value("00700")->spreadKey());
    // The probe takes the 00700 spread key and a price one below the pushed price, and priceStep
    // gives the step there. For example, with a step of 20, a pushed price of 380400 passes
    // because 380400 % 20 == 0.
    probe.setPrice(int32_t(pushed->current) - 1);
    const int32_t step = probe.priceStep();
    ASSERT_GT(step, 0);
    EXPECT_EQ(int32_t(pushed->current) % step, 0);
}

TEST_F(TradeE2E, SecondLoginFindsTheCachedListCurrent) {
    startSim(marketConfig());
    KLNotificationRecorder market({kKLNotifyStockListFinishDownload});
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(market.waitFor(kKLNotifyStockListFinishDownload));
    const KLStockListRef first = KLDataCenter::defaultCenter()->stockList();
    // The test waits for the logout to take effect so that the second login starts from a
    // logged-out data center.
    service->logout();
    ASSERT_TRUE(klWaitFor([&] { return !KLDataCenter::defaultCenter()->isLogined(); }));
    ASSERT_EQ(login(), 0);
    // The count of 2 means the recorder must see a download notice from each of the two logins.
    ASSERT_TRUE(market.waitFor(kKLNotifyStockListFinishDownload, 2));
    // Answered "current": the list in memory is the one from before.
    EXPECT_EQ(KLDataCenter::defaultCenter()->stockList(), first);
}
