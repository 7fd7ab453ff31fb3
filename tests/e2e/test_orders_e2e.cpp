// Orders end to end: the account, the trading password, placing, changing, setting actions and
// the pushes that follow, against the simulated broker.
#include "market/KLTradingData.h"
#include "model/KLOrder.h"
#include "model/KLPosition.h"
#include "model/KLStockList.h"
#include "trade_e2e_fixture.h"

#include <QDateTime>

namespace {

// Each test starts after login with the stock list, the account and today's orders already
// received. Lot sizes, prices and order lists can then be read without racing their downloads.
class OrdersE2E : public TradeE2E {
protected:
    void SetUp() override {
        SimConfig config;
        config.alwaysOpen = true;
        config.pushIntervalMs = 100;
        startSim(config);
        ASSERT_EQ(login(), 0);
        ASSERT_TRUE(orders.waitFor(kKLNotifyStockListFinishDownload));
        ASSERT_TRUE(orders.waitFor(kKLNotifyAccountInfoResponsed));
        ASSERT_TRUE(orders.waitFor(kKLNotifyOrderTodayResponsed));
    }

    // Counting responses first makes the wait need a new one, so an earlier reply cannot satisfy
    // it. The result is whether the latest reply's result code is zero. The default password is
    // the one the simulator accepts in these tests.
    bool givePassword(const QString& password = QStringLiteral("123456")) {
        const int before = orders.count(kKLNotifyOrderPasswordResponse);
        service->orderPassowrd(password);
        if (!orders.waitFor(kKLNotifyOrderPasswordResponse, before + 1)) return false;
        return orders.named(kKLNotifyOrderPasswordResponse)
                   .back()
                   .userInfo.value(kKLResponseResultCode)
                   .toInt() == 0;
    }

    // The price is an integer in the same units as the book prices, so a value returned by bestAsk
    // can be passed straight in.
    KLOrderRef makeOrder(const QString& code, uint64_t quantity, int32_t price, bool sell) {
        auto order = std::make_shared<KLOrder>();
        order->setCode(code);
        order->setQuantity(quantity);
        order->setPrice(price);
        order->setIsSell(sell);
        return order;
    }

    // Places an order and returns the reply's user info.
    QVariantMap place(const KLOrderRef& order) {
        // Uses the same count-then-wait pattern as givePassword. On timeout it returns an empty
        // map, so the caller's check for KLTrade fails.
        const int before = orders.count(kKLNotifyOrderMakeResponse);
        service->orderMake(order);
        if (!orders.waitFor(kKLNotifyOrderMakeResponse, before + 1)) return {};
        return orders.named(kKLNotifyOrderMakeResponse).back().userInfo;
    }

    // The best ask of a code from a subscription with the order book.
    int32_t bestAsk(const QString& code) {
        // Subscribes with the book and waits until some recorded record for code carries one. Each
        // pass overwrites ask, so the last such record wins. Returns 0 on timeout, which the
        // callers assert against.
        int observer = 0;
        service->mktSubscribeStocks({code}, true, &observer);
        int32_t ask = 0;
        klWaitFor([&] {
            for (const auto& n : orders.named(kKLNotifyMktTradingResponsed))
                if (const auto r = n.userInfo.value(code).value<KLPriceRecordRef>(); r && r->hasOptions())
                    ask = r->options[4].price(); // +1, the best ask
            return ask > 0;
        });
        // The observer is a local, so it is unsubscribed before its address goes out of scope.
        service->mktUnsbscribeObserver(&observer);
        return ask;
    }

    uint32_t lot(const QString& code) {
        // The code must be in the list loaded in SetUp; a missing code gives a null reference
        // here.
        return KLDataCenter::defaultCenter()->stockList()->stocks.value(code)->unit();
    }

    // This member is built before SetUp runs, so it records the notifications that login triggers.
    KLNotificationRecorder orders{{kKLNotifyStockListFinishDownload, kKLNotifyAccountInfoResponsed,
                                   kKLNotifyOrderTodayResponsed, kKLNotifyOrderInfoUpdated,
                                   kKLNotifyTradeTodayResponsed, kKLNotifyOrderMakeResponse,
                                   kKLNotifyOrderSettingResponse, kKLNotifyOrderEditResponse,
                                   kKLNotifyOrderPasswordResponse, kKLNotifyMktTradingResponsed}};
};

} // namespace

TEST_F(OrdersE2E, DemoAccountHoldsCashAndPositions) {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    // Positions can arrive after the account info that SetUp waited for, so the test waits for
    // them separately.
    ASSERT_TRUE(klWaitFor([&] { return !user->positions().isEmpty(); }));
    EXPECT_NE(user->accountType(), 0);
    EXPECT_GT(user->cash(), 0.0);
}

TEST_F(OrdersE2E, WrongTradingPasswordIsRefused) {
    EXPECT_FALSE(givePassword(QStringLiteral("000000")));
    EXPECT_TRUE(KLDataCenter::defaultCenter()->user()->orderPassword().isNull());
    // The refused attempt leaves no stored password and does not block a correct one afterwards.
    EXPECT_TRUE(givePassword());
}

TEST_F(OrdersE2E, ABuyAtTheAskFillsAndUpdatesOrdersTradesAndPositions) {
    ASSERT_TRUE(givePassword());
    const QString code = QStringLiteral("00700");
    const int32_t ask = bestAsk(code);
    ASSERT_GT(ask, 0);
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    const auto held = [&] {
        for (const KLPositionRef& p : user->positions())
            if (p->code() == code) return p->quantity();
        return int64_t(0);
    };
    const int64_t before = held();
    const QVariantMap reply =
        place(makeOrder(code, lot(code), ask * 2, false)); // generous limit: fills at once
    ASSERT_TRUE(reply.contains("KLTrade")) << reply.value(kKLResponseErrorMessage).toString().toStdString();
    EXPECT_GT(reply.value("KLTrade").value<KLOrderRef>()->orderID(), 0u);

    // The fill must raise the held quantity by exactly one lot, starting from the quantity held
    // before.
    ASSERT_TRUE(klWaitFor([&] { return held() == before + int64_t(lot(code)); }));
    ASSERT_TRUE(klWaitFor([&] { return !user->trades().isEmpty(); }));
    EXPECT_EQ(user->trades().back()->code(), code);
    ASSERT_TRUE(klWaitFor([&] {
        for (const KLOrderRef& o : user->orders())
            if (o->code() == code && o->successQuantity() == lot(code)) return true;
        return false;
    }));
}

TEST_F(OrdersE2E, RefusedOrdersReportTheServersText) {
    ASSERT_TRUE(givePassword());
    const QString code = QStringLiteral("00700");
    const int32_t ask = bestAsk(code);
    ASSERT_GT(ask, 0);
    // The first order is one share off a whole lot and the second is one unit off the tick. Each
    // must be refused with no KLTrade and with error text.
    for (const KLOrderRef& order : {makeOrder(code, lot(code) + 1, ask, false),    // odd lot
                                    makeOrder(code, lot(code), ask + 1, false)}) { // off the tick
        const QVariantMap reply = place(order);
        EXPECT_FALSE(reply.contains("KLTrade"));
        EXPECT_FALSE(reply.value(kKLResponseErrorMessage).toString().isEmpty());
    }
}

TEST_F(OrdersE2E, RestingOrderIsChangedDisabledEnabledAndCancelled) {
    ASSERT_TRUE(givePassword());
    const QString code = QStringLiteral("00005");
    const int32_t ask = bestAsk(code);
    ASSERT_GT(ask, 0);
    KLStock probe;
    probe.setSpreadKey(KLDataCenter::defaultCenter()->stockList()->stocks.value(code)->spreadKey());
    probe.setPrice(ask / 2);
    // Integer division snaps half the ask down onto a tick. With an ask of 5030 and a step of 20,
    // 5030 / 2 = 2515, then 2515 / 20 = 125, and 125 * 20 = 2500. A buy that far below the market
    // rests.
    const int32_t low = ask / 2 / probe.priceStep() * probe.priceStep(); // far below the market, on a tick
    const QVariantMap reply = place(makeOrder(code, lot(code), low, false));
    ASSERT_TRUE(reply.contains("KLTrade")) << reply.value(kKLResponseErrorMessage).toString().toStdString();
    const uint64_t id = reply.value("KLTrade").value<KLOrderRef>()->orderID();
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    const auto current = [&]() -> KLOrderRef {
        for (const KLOrderRef& o : user->orders())
            if (o->orderID() == id) return o;
        return nullptr;
    };
    // The order is only found once the order list has been refreshed with it.
    ASSERT_TRUE(klWaitFor([&] { return current() != nullptr; }));

    // Change the quantity.
    KLOrderRef change = current();
    change->setQuantity(lot(code) * 2);
    // Sending an order that already has an ID answers with an edit response rather than a make
    // response.
    service->orderMake(change);
    ASSERT_TRUE(orders.waitFor(kKLNotifyOrderEditResponse));
    ASSERT_TRUE(klWaitFor([&] { return current() && current()->quantity() == lot(code) * 2; }));

    // Disable, enable, cancel.
    for (const auto& [action, check] : std::vector<std::pair<int, std::function<bool(const KLOrder&)>>>{
             {1, [](const KLOrder& o) { return !o.enabled(); }},
             {2, [](const KLOrder& o) { return o.enabled(); }},
             {0, [](const KLOrder& o) { return o.status() == 2; }}}) {
        // The count is taken before each action, so each iteration waits for its own reply.
        const int settings = orders.count(kKLNotifyOrderSettingResponse);
        service->orderSettingOrderOrAll(current(), action);
        ASSERT_TRUE(orders.waitFor(kKLNotifyOrderSettingResponse, settings + 1)) << action;
        ASSERT_TRUE(klWaitFor([&] { return current() && check(*current()); })) << action;
    }
}

TEST_F(OrdersE2E, AGatedActionWaitsForThePasswordAndRunsOnce) {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    int runs = 0;
    KLNotificationRecorder requests({kKLNotifyOrderPasswordRequest});
    // With no trading password given, the block is deferred and exactly one password request is
    // posted.
    user->executeOrderPasswordRequiredBlock([&] { ++runs; });
    EXPECT_EQ(requests.count(kKLNotifyOrderPasswordRequest), 1);
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(givePassword());
    ASSERT_TRUE(klWaitFor([&] { return runs == 1; }));
    // Draining the main loop for longer shows that the block does not run a second time.
    klDrainMain(200);
    EXPECT_EQ(runs, 1);
}

TEST_F(OrdersE2E, ConditionalOrderFiresWhenThePriceReachesItsTrigger) {
    ASSERT_TRUE(givePassword());
    const QString code = QStringLiteral("00700");
    const int32_t ask = bestAsk(code);
    ASSERT_GT(ask, 0);
    auto trigger = makeOrder(code, lot(code), ask * 2, false);
    trigger->setTriggerOrder(true);
    // The trigger price is half the ask, snapped to a tick. Because the order fires at or above
    // that price, the current price has already reached it. The expiry is set two days ahead so it
    // cannot lapse during the test.
    trigger->setTriggerNotBigger(false); // fire at or above the trigger price: at once
    KLStock probe;
    probe.setSpreadKey(KLDataCenter::defaultCenter()->stockList()->stocks.value(code)->spreadKey());
    probe.setPrice(ask / 2);
    trigger->setTriggerPrice(uint32_t(ask / 2 / probe.priceStep() * probe.priceStep())); // on a tick
    trigger->setTriggerExpired(QDateTime::currentDateTimeUtc().addDays(2));
    KLNotificationRecorder triggers({kKLNotifyTriggerInfoUpdated});
    const QVariantMap reply = place(trigger);
    ASSERT_TRUE(reply.contains("KLTrade")) << reply.value(kKLResponseErrorMessage).toString().toStdString();
    const uint64_t id = reply.value("KLTrade").value<KLOrderRef>()->orderID();
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    // The trigger has fired once its state is 1 and it records the ID of the ordinary order it
    // placed.
    ASSERT_TRUE(klWaitFor([&] {
        for (const KLOrderRef& t : user->triggers())
            if (t->orderID() == id && t->triggerState() == 1 && t->triggerOrderID() != 0) return true;
        return false;
    }));
    // The ordinary order it placed shows up among today's orders.
    uint64_t placed = 0;
    for (const KLOrderRef& t : user->triggers())
        if (t->orderID() == id) placed = t->triggerOrderID();
    ASSERT_TRUE(klWaitFor([&] {
        for (const KLOrderRef& o : user->orders())
            if (o->orderID() == placed) return true;
        return false;
    }));
}
