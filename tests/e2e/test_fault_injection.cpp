// Faults between the library and the broker, end to end: lost connections at every stage, a lost
// order reply, a server restart, a slow peer, broken streams, key updates with replies in flight and
// a lost market connection. Each ends with the library back on its own and its state checked.
#include "core/market/MarketClock.h"
#include "core/market/MarketFeed.h"
#include "core/market/StockUniverse.h"
#include "core/trade/BrokerStore.h"
#include "market/KLMarketSocket.h"
#include "market/KLTradingData.h"
#include "model/KLOrder.h"
#include "model/KLStockList.h"
#include "protocol/kv_keys.h"
#include "trade_e2e_fixture.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <type_traits>

namespace {

// Runs f on the simulator's thread, where its store and sessions live.
template <class F>
std::invoke_result_t<F> onServerThread(SimServer& sim, F f) {
    std::invoke_result_t<F> result{};
    QMetaObject::invokeMethod(
        &sim, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

class FaultInjection : public TradeE2E {
protected:
    static SimConfig quickMarket() {
        SimConfig config;
        config.alwaysOpen = true;
        config.pushIntervalMs = 100;
        config.historyDays = 0;
        return config;
    }

    void startLoggedIn(const SimConfig& config = quickMarket()) {
        startSim(config);
        ASSERT_EQ(login(), 0);
        ASSERT_TRUE(ev.waitFor(kKLNotifyStockListFinishDownload));
        ASSERT_TRUE(ev.waitFor(kKLNotifyOrderTodayResponsed));
    }

    int lastLoginCode() const {
        return rec.named(kKLNotifyLogin).back().userInfo.value(kKLResponseResultCode).toInt();
    }

    // Lets the service timer run until a login after `loginsBefore` succeeded.
    bool reloggedIn(int loginsBefore) {
        for (int i = 0; i < 10 && rec.count(kKLNotifyLogin) <= loginsBefore; ++i) {
            tick();
            rec.waitFor(kKLNotifyLogin, loginsBefore + 1, 2000);
        }
        return rec.count(kKLNotifyLogin) > loginsBefore && lastLoginCode() == 0 &&
               service->sessionSocket()->isConnected();
    }

    bool givePassword() {
        const int before = ev.count(kKLNotifyOrderPasswordResponse);
        service->orderPassowrd(QStringLiteral("123456"));
        if (!ev.waitFor(kKLNotifyOrderPasswordResponse, before + 1)) return false;
        return ev.named(kKLNotifyOrderPasswordResponse)
                   .back()
                   .userInfo.value(kKLResponseResultCode)
                   .toInt() == 0;
    }

    // Prices of a code since the notification at index `from`: (from a push, current price).
    std::vector<std::pair<bool, uint32_t>> pricesOf(const QString& code, size_t from = 0) const {
        std::vector<std::pair<bool, uint32_t>> out;
        const auto all = ev.named(kKLNotifyMktTradingResponsed);
        for (size_t i = from; i < all.size(); ++i)
            if (const auto r = all[i].userInfo.value(code).value<KLPriceRecordRef>(); r && r->current > 0)
                out.emplace_back(all[i].userInfo.value("Push").toBool(), r->current);
        return out;
    }

    // A buy far below the market, on a valid tick, so the order rests.
    int32_t restingPrice(const QString& code) {
        int observer = 0;
        service->mktSubscribeStocks({code}, false, &observer);
        klWaitFor([&] { return !pricesOf(code).empty(); });
        service->mktUnsbscribeObserver(&observer);
        const auto prices = pricesOf(code);
        if (prices.empty()) return 0;
        KLStock probe;
        probe.setSpreadKey(KLDataCenter::defaultCenter()->stockList()->stocks.value(code)->spreadKey());
        probe.setPrice(int32_t(prices.back().second / 2));
        const int32_t step = probe.priceStep();
        return step > 0 ? int32_t(prices.back().second / 2) / step * step : 0;
    }

    KLOrderRef restingBuy(const QString& code, int32_t price) {
        auto order = std::make_shared<KLOrder>();
        order->setCode(code);
        order->setQuantity(KLDataCenter::defaultCenter()->stockList()->stocks.value(code)->unit());
        order->setPrice(price);
        order->setIsSell(false);
        return order;
    }

    // Today's orders of the demo account at this code and price, as the client lists them and as
    // the broker's books hold them.
    int listed(const QString& code, int32_t price) const {
        const QList<KLOrderRef> orders = KLDataCenter::defaultCenter()->user()->orders();
        return int(std::count_if(orders.cbegin(), orders.cend(), [&](const KLOrderRef& o) {
            return o->code() == code && o->price() == price;
        }));
    }
    int booked(const QString& code, int32_t price) {
        const uint64_t user = sim->findAccount(QString::fromLatin1(kDemoLogin))->userId;
        SimServer* server = sim.get();
        return onServerThread(*sim, [&] {
            const auto orders = sim::trade::BrokerStore(server->store())
                                    .orders(user, sim::market::hktDay(QDateTime::currentSecsSinceEpoch()));
            return int(std::count_if(orders.cbegin(), orders.cend(), [&](const sim::trade::BrokerOrder& o) {
                return o.code == code && o.price == uint32_t(price);
            }));
        });
    }

    // The codes the server pushes prices of to the account's market connections.
    std::vector<QString> serverSubscriptions() {
        SimServer* server = sim.get();
        return onServerThread(*sim, [server] {
            std::vector<QString> codes;
            for (SimSession* s : server->loggedInSessions(SimSession::Kind::Market))
                for (const auto& entry : s->marketSubscriptions().prices)
                    codes.push_back(server->market().universe().at(entry.first).code);
            return codes;
        });
    }

    KLNotificationRecorder ev{{kKLNotifyStockListFinishDownload, kKLNotifyOrderTodayResponsed,
                               kKLNotifyOrderMakeResponse, kKLNotifyOrderPasswordResponse,
                               kKLNotifyMktTradingResponsed}};
};

} // namespace

TEST_F(FaultInjection, OrderWhoseReplyIsLostIsListedOnceAfterReconnectionAndPlacedOnce) {
    startLoggedIn();
    ASSERT_TRUE(givePassword());
    const QString code = QStringLiteral("00005");
    const int32_t price = restingPrice(code);
    ASSERT_GT(price, 0);
    const int logins = rec.count(kKLNotifyLogin);
    const int replies = ev.count(kKLNotifyOrderMakeResponse);

    // The broker takes the order; its reply (and the order push) wait, then the line goes.
    sim->setReplyDelay(5000);
    service->orderMake(restingBuy(code, price));
    ASSERT_TRUE(klWaitFor([&] { return booked(code, price) == 1; }));
    sim->dropConnections();
    sim->setReplyDelay(0);
    ASSERT_TRUE(rec.waitFor(kKLNotifyDisconnected));
    EXPECT_EQ(listed(code, price), 0);

    ASSERT_TRUE(reloggedIn(logins));
    ASSERT_TRUE(klWaitFor([&] { return listed(code, price) > 0; }));
    // More timer rounds and pushes: nothing the client kept sends the order again or lists it twice.
    for (int i = 0; i < 3; ++i)
        tick();
    klDrainMain(500);
    EXPECT_EQ(listed(code, price), 1);
    EXPECT_EQ(booked(code, price), 1);
    EXPECT_EQ(ev.count(kKLNotifyOrderMakeResponse), replies);
}

TEST_F(FaultInjection, ServerRestartOnTheSameDatabaseKeepsTheOrderAndTheLibraryComesBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimConfig config = quickMarket();
    config.databaseFile = dir.filePath(QStringLiteral("broker.sqlite"));
    startLoggedIn(config);
    ASSERT_TRUE(givePassword());
    const QString code = QStringLiteral("00005");
    const int32_t price = restingPrice(code);
    ASSERT_GT(price, 0);
    const int before = ev.count(kKLNotifyOrderMakeResponse);
    service->orderMake(restingBuy(code, price));
    ASSERT_TRUE(ev.waitFor(kKLNotifyOrderMakeResponse, before + 1));
    const auto placed =
        ev.named(kKLNotifyOrderMakeResponse).back().userInfo.value("KLTrade").value<KLOrderRef>();
    ASSERT_TRUE(placed);
    const uint64_t id = placed->orderID();

    const int logins = rec.count(kKLNotifyLogin);
    const int disconnections = rec.count(kKLNotifyDisconnected);
    config.listenPort = sim->port();
    sim.reset();
    ASSERT_TRUE(rec.waitFor(kKLNotifyDisconnected, disconnections + 1));
    // An attempt while nobody listens fails and leaves the connection free for the next one.
    tick();
    ASSERT_TRUE(klWaitFor([&] { return !service->sessionSocket()->isConnecting(); }));
    EXPECT_FALSE(service->sessionSocket()->isConnected());

    sim = SimServer::startInProcess(config);
    ASSERT_TRUE(sim);
    ASSERT_EQ(sim->port(), config.listenPort);
    const int lists = ev.count(kKLNotifyOrderTodayResponsed);
    ASSERT_TRUE(reloggedIn(logins));
    ASSERT_TRUE(ev.waitFor(kKLNotifyOrderTodayResponsed, lists + 1));
    const QList<KLOrderRef> orders = KLDataCenter::defaultCenter()->user()->orders();
    EXPECT_EQ(std::count_if(orders.cbegin(), orders.cend(),
                            [&](const KLOrderRef& o) { return o->orderID() == id; }),
              1);
    EXPECT_EQ(booked(code, price), 1);
}

TEST_F(FaultInjection, SlowPeerNeverHoldsUpTheMainThread) {
    constexpr int kDelayMs = 5000;
    startLoggedIn();
    sim->setReplyDelay(kDelayMs);
    // A main thread that waited on the network would stop this beat for a whole delay at a time.
    int firings = 0;
    QTimer beat;
    beat.setInterval(50);
    QObject::connect(&beat, &QTimer::timeout, [&] { ++firings; });
    QElapsedTimer clock;
    clock.start();
    beat.start();

    // A lost connection, then the service timer as it runs in the terminal (queued, never waited
    // for): the new login and every list behind it crawl in at five seconds a reply.
    const int logins = rec.count(kKLNotifyLogin);
    const int lists = ev.count(kKLNotifyOrderTodayResponsed);
    sim->dropConnections();
    ASSERT_TRUE(rec.waitFor(kKLNotifyDisconnected));
    service->queue()->async([this] { service->onTimerFire(); });
    ASSERT_TRUE(rec.waitFor(kKLNotifyLogin, logins + 1, 30000));
    service->orderPassowrd(QStringLiteral("123456"));
    int observer = 0;
    service->mktSubscribeStocks({QStringLiteral("00700")}, true, &observer);
    ASSERT_TRUE(ev.waitFor(kKLNotifyOrderTodayResponsed, lists + 1, 60000));
    ASSERT_TRUE(ev.waitFor(kKLNotifyOrderPasswordResponse, 1, 30000));
    beat.stop();
    service->mktUnsbscribeObserver(&observer);

    EXPECT_EQ(lastLoginCode(), 0);
    // Several delays passed; the beat kept running through them (a generous floor, not a timing).
    ASSERT_GE(clock.elapsed(), 2 * kDelayMs);
    EXPECT_GT(firings, 40) << "the main thread stopped while replies were outstanding";
}

TEST_F(FaultInjection, BrokenStreamsMidSessionEndInAFreshSessionWithItsLists) {
    SimConfig config = quickMarket();
    config.keepAliveInterval = 2; // every tick sends a keep-alive, so a reply always follows
    startLoggedIn(config);
    const struct {
        const char* what;
        std::function<void(SimServer&)> fault;
        bool dropAfterwards;
    } faults[] = {
        {"garbage longer than a header", [](SimServer& s) { s.sendGarbage(100); }, false},
        {"garbage shorter than a header, then a reply behind it", [](SimServer& s) { s.sendGarbage(5); },
         false},
        // The first half of the keep-alive reply comes at once; the line goes before the rest.
        {"half a reply, then the line goes", [](SimServer& s) { s.splitNextReply(10000); }, true},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        const int logins = rec.count(kKLNotifyLogin);
        const int lists = ev.count(kKLNotifyStockListFinishDownload);
        const int orders = ev.count(kKLNotifyOrderTodayResponsed);
        f.fault(*sim);
        tick();
        if (f.dropAfterwards) {
            klDrainMain(500);
            sim->dropConnections();
        }
        ASSERT_TRUE(reloggedIn(logins));
        EXPECT_TRUE(KLDataCenter::defaultCenter()->isLogined());
        ASSERT_TRUE(ev.waitFor(kKLNotifyStockListFinishDownload, lists + 1));
        ASSERT_TRUE(ev.waitFor(kKLNotifyOrderTodayResponsed, orders + 1));
        EXPECT_TRUE(KLDataCenter::defaultCenter()->stockList()->stocks.contains(QStringLiteral("00700")));
        EXPECT_TRUE(klWaitFor([&] { return sim->sessionCount(QString::fromLatin1(kDemoLogin)) == 1; }));
    }
}

TEST_F(FaultInjection, KeyUpdatesOnTheScheduleWithRepliesStillUnderTheOldKey) {
    SimConfig config = quickMarket();
    config.keyUpdateInterval = 2; // due at every tick
    config.oldKeyRepliesAfterKeyUpdate = 2;
    startLoggedIn(config);
    const auto sessionKey = [this] {
        kv_key key{};
        service->queue()->sync([&] { key = kv_client_keys().ses_key; });
        return key;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const kv_key before = sessionKey();
        const int answers = ev.count(kKLNotifyOrderPasswordResponse);
        const size_t prices = ev.named(kKLNotifyMktTradingResponsed).size();
        // The key update leaves with this tick; the requests behind it go out under the old key
        // before its reply can arrive, and their replies come back under the old key after it.
        tick();
        service->orderPassowrd(QStringLiteral("123456"));
        int observer = 0;
        service->mktSubscribeStocks({QStringLiteral("00700")}, false, &observer);
        ASSERT_TRUE(ev.waitFor(kKLNotifyOrderPasswordResponse, answers + 1));
        EXPECT_EQ(
            ev.named(kKLNotifyOrderPasswordResponse).back().userInfo.value(kKLResponseResultCode).toInt(), 0);
        EXPECT_TRUE(klWaitFor([&] { return sessionKey() != before; }));
        // The market connection's own key update and a subscription behind it.
        EXPECT_TRUE(klWaitFor([&] {
            const auto seen = pricesOf(QStringLiteral("00700"), prices);
            return std::any_of(seen.cbegin(), seen.cend(), [](const auto& p) { return p.first; });
        }));
        service->mktUnsbscribeObserver(&observer);
    }
    EXPECT_TRUE(service->sessionSocket()->isConnected());
    EXPECT_EQ(rec.count(kKLNotifyLogin), 1);
}

TEST_F(FaultInjection, LostMarketConnectionComesBackWithItsSubscriptionsWhileTradeStays) {
    startLoggedIn();
    const QString code = QStringLiteral("00700");
    int observer = 0;
    service->mktSubscribeStocks({code}, false, &observer);
    ASSERT_TRUE(klWaitFor([&] { return !pricesOf(code).empty(); }));
    ASSERT_EQ(serverSubscriptions(), std::vector<QString>{code});
    const uint64_t session = KLDataCenter::defaultCenter()->user()->sessionID();

    sim->dropConnections(QString::fromLatin1(kDemoLogin), SimSession::Kind::Market);
    ASSERT_TRUE(klWaitFor([&] { return !service->mktSocket()->isConnected(); }));
    EXPECT_TRUE(service->sessionSocket()->isConnected());
    EXPECT_EQ(sim->connectionCount(SimSession::Kind::Market), 0);
    EXPECT_TRUE(serverSubscriptions().empty());
    const size_t mark = ev.named(kKLNotifyMktTradingResponsed).size();
    // The loss is announced, and so is the new login.
    const auto connectionStates = [this] {
        std::vector<int> states;
        for (const auto& n : rec.named(kKLNotifyMarketConnection))
            states.push_back(n.userInfo.value(QStringLiteral("Status")).toInt());
        return states;
    };
    ASSERT_TRUE(klWaitFor([&] { return !connectionStates().empty() && connectionStates().back() == 2; }));

    for (int i = 0; i < 5 && sim->connectionCount(SimSession::Kind::Market) == 0; ++i) {
        tick();
        klWaitFor([&] { return sim->connectionCount(SimSession::Kind::Market) == 1; }, 2000);
    }
    ASSERT_EQ(sim->connectionCount(SimSession::Kind::Market), 1);
    EXPECT_TRUE(klWaitFor([&] { return serverSubscriptions() == std::vector<QString>{code}; }));
    EXPECT_TRUE(klWaitFor([&] { return connectionStates().back() == 1; }));
    // Pushed prices flow again.
    EXPECT_TRUE(klWaitFor([&] {
        const auto seen = pricesOf(code, mark);
        return std::any_of(seen.cbegin(), seen.cend(), [](const auto& p) { return p.first; });
    }));
    // The trade session was never touched.
    EXPECT_EQ(rec.count(kKLNotifyLogin), 1);
    EXPECT_EQ(KLDataCenter::defaultCenter()->user()->sessionID(), session);
    EXPECT_EQ(sim->sessionCount(QString::fromLatin1(kDemoLogin)), 1);
    service->mktUnsbscribeObserver(&observer);
}

TEST_F(FaultInjection, ConnectionLostAtEachStageOfLoginAndStockListDownload) {
    startSim(quickMarket());
    const QString demo = QString::fromLatin1(kDemoLogin);
    const struct {
        const char* stage;
        int replyDelayMs;
        bool cutStockList; // the list's reply goes out in halves and the line goes between them
        std::function<bool(SimServer&)> reached;
    } stages[] = {
        // First, while no list is cached, so the whole list is on the wire when it is cut.
        {"stock list reply cut in half", 500, true,
         [](SimServer& s) { return s.connectionCount(SimSession::Kind::Market) == 1; }},
        {"market login unanswered", 3000, false,
         [](SimServer& s) { return s.connectionCount(SimSession::Kind::Market) == 1; }},
        {"trade login unanswered", 3000, false, [demo](SimServer& s) { return s.sessionCount(demo) == 1; }},
    };
    for (const auto& stage : stages) {
        SCOPED_TRACE(stage.stage);
        const int logins = rec.count(kKLNotifyLogin);
        const int lists = ev.count(kKLNotifyStockListFinishDownload);
        sim->setReplyDelay(stage.replyDelayMs);
        service->sessionLoginWithUsername(demo, QString::fromLatin1(kDemoPassword));
        ASSERT_TRUE(klWaitFor([&] { return stage.reached(*sim); }, 15000));
        sim->setReplyDelay(0);
        if (stage.cutStockList) {
            // The next reply made is the list's: the market login's is already queued.
            sim->splitNextReply(10000);
            klDrainMain(1500);
        }
        const int loginsAtDrop = rec.count(kKLNotifyLogin);
        sim->dropConnections();
        EXPECT_EQ(ev.count(kKLNotifyStockListFinishDownload), lists) << "the fault came too late";

        ASSERT_TRUE(reloggedIn(loginsAtDrop));
        EXPECT_TRUE(KLDataCenter::defaultCenter()->isLogined());
        ASSERT_TRUE(ev.waitFor(kKLNotifyStockListFinishDownload, lists + 1));
        const KLStockListRef list = KLDataCenter::defaultCenter()->stockList();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->stocks.contains(QStringLiteral("00700")));
        EXPECT_GT(rec.count(kKLNotifyLogin), logins);

        service->logout();
        ASSERT_TRUE(klWaitFor([&] {
            return !KLDataCenter::defaultCenter()->isLogined() && sim->sessionCount() == 0 &&
                   sim->connectionCount(SimSession::Kind::Market) == 0;
        }));
    }
}
