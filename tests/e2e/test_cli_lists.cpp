// kavo's reading commands: account, today's lists, the watchlist, quotes and stock search, checked
// against what the simulated broker holds.
#include "cli_runner.h"

#include "market/KLTradingData.h"
#include "model/KLOrder.h"
#include "model/KLStockList.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLDeployment.h"
#include "support/kl_test_util.h"
#include "trade/KLTradeSocket.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace {

// Put before the command name so kavo prints JSON that CliRun::json can parse.
const QString kJson = QStringLiteral("--json");

// Returns the first object whose key equals value, or an empty object, so a missing row fails the
// field checks through default values instead of crashing.
QJsonObject byKey(const QJsonArray& array, const QString& key, const QJsonValue& value) {
    for (const QJsonValue& v : array)
        if (v.toObject().value(key) == value) return v.toObject();
    return {};
}

// SetUp starts a fresh simulator for every test, so books seeded in one test never reach another.
class CliListsE2E : public CliE2E {
protected:
    // An id of 0 means that placement failed; the test asserts non-zero before using any of them.
    struct Seeded {
        uint64_t filledOrder = 0;  // a buy of 00700 at a generous limit, filled at once
        uint64_t restingOrder = 0; // a buy of 00005 at half the market
        int32_t restingPrice = 0;
        uint64_t trigger = 0; // sell 00700 when it falls to half the market
        uint32_t triggerPrice = 0;
    };

    // Places orders through the library in this process, as another terminal of the account would,
    // so the kavo runs that follow find them in the broker's books.
    Seeded seedBooks() {
        Seeded seeded;
        // Both hosts point at the simulator, so the library reaches it whichever host it picks.
        KLDeployment& deployment = KLDeployment::shared();
        deployment.setProductionHost(QStringLiteral("127.0.0.1"));
        deployment.setTestHost(QStringLiteral("127.0.0.1"));
        deployment.setPort(sim->port());
        KLDataCenter::defaultCenter()->setAppMac(QStringLiteral("02:00:00:00:00:01"));
        KLTradeService* service = KLTradeService::tradeService();
        // Runs inside the queue's sync call, so the port is in place before the login below is
        // queued.
        service->queue()->sync([&] { service->sessionSocket()->setPort(sim->port()); });
        // Created before login so none of these notifications can fire unrecorded.
        KLNotificationRecorder rec({kKLNotifyLogin, kKLNotifyStockListFinishDownload,
                                    kKLNotifyOrderTodayResponsed, kKLNotifyOrderPasswordResponse,
                                    kKLNotifyOrderMakeResponse, kKLNotifyMktTradingResponsed});
        service->sessionLoginWithUsername(QStringLiteral("demo@kavo.example"), QStringLiteral("demo1234"));
        // Placing orders needs the stock list for units and spread keys, today's orders loaded and
        // the trading password accepted, in that order.
        EXPECT_TRUE(rec.waitFor(kKLNotifyStockListFinishDownload));
        EXPECT_TRUE(rec.waitFor(kKLNotifyOrderTodayResponsed));
        service->orderPassowrd(QStringLiteral("123456"));
        EXPECT_TRUE(rec.waitFor(kKLNotifyOrderPasswordResponse));

        const KLStockListRef list = KLDataCenter::defaultCenter()->stockList();
        // Without a stock list nothing is placed; the all-zero ids then fail the test's asserts.
        if (!list) return seeded;
        // Subscribes with a local address as the observer token, waits until a push for the code
        // carries the book, takes options[4] as the ask and unsubscribes. Returns 0 when the wait
        // times out.
        const auto bestAsk = [&](const QString& code) {
            int observer = 0;
            service->mktSubscribeStocks({code}, true, &observer);
            int32_t ask = 0;
            klWaitFor([&] {
                for (const auto& n : rec.named(kKLNotifyMktTradingResponsed))
                    if (const auto r = n.userInfo.value(code).value<KLPriceRecordRef>(); r && r->hasOptions())
                        ask = r->options[4].price();
                return ask > 0;
            });
            service->mktUnsbscribeObserver(&observer);
            return ask;
        };
        // Halves the price and rounds it down to the tick the stock's spread key gives at that
        // price. If the step there were 50, a price of 38020 gives 19010 and then 19000.
        const auto halfOnTick = [&](const QString& code, int32_t price) {
            KLStock probe;
            probe.setSpreadKey(list->stocks.value(code)->spreadKey());
            probe.setPrice(price / 2);
            return price / 2 / probe.priceStep() * probe.priceStep();
        };
        const auto place = [&](const QString& code, int32_t price, bool sell, bool trigger = false,
                               uint32_t triggerPrice = 0) -> uint64_t {
            auto order = std::make_shared<KLOrder>();
            order->setCode(code);
            // One board lot per order; the test expects 400 for 00005 and 100 for 00700.
            order->setQuantity(list->stocks.value(code)->unit());
            order->setPrice(price);
            order->setIsSell(sell);
            if (trigger) {
                order->setTriggerOrder(true);
                // With not-bigger set, the sell fires once the price is at or below the trigger
                // price; it expires two days after placement.
                order->setTriggerNotBigger(true);
                order->setTriggerPrice(triggerPrice);
                order->setTriggerExpired(QDateTime::currentDateTimeUtc().addDays(2));
            }
            // Counting first makes the wait stand for this order's response and not an earlier
            // one; the id comes from the newest response.
            const int before = rec.count(kKLNotifyOrderMakeResponse);
            service->orderMake(order);
            if (!rec.waitFor(kKLNotifyOrderMakeResponse, before + 1)) return 0;
            const KLOrderRef placed =
                rec.named(kKLNotifyOrderMakeResponse).back().userInfo.value("KLTrade").value<KLOrderRef>();
            return placed ? placed->orderID() : 0;
        };

        const int32_t tencent = bestAsk(QStringLiteral("00700"));
        const int32_t hsbc = bestAsk(QStringLiteral("00005"));
        EXPECT_GT(tencent, 0);
        EXPECT_GT(hsbc, 0);
        // A limit of twice the best ask fills at once; the buy at half the market stays resting.
        seeded.filledOrder = place(QStringLiteral("00700"), tencent * 2, false);
        seeded.restingPrice = halfOnTick(QStringLiteral("00005"), hsbc);
        seeded.restingOrder = place(QStringLiteral("00005"), seeded.restingPrice, false);
        seeded.triggerPrice = uint32_t(halfOnTick(QStringLiteral("00700"), tencent));
        seeded.trigger =
            place(QStringLiteral("00700"), int32_t(seeded.triggerPrice), true, true, seeded.triggerPrice);
        // Waits until the fill appears among the user's trades, so the broker holds it before the
        // kavo runs.
        const KLUserRef user = KLDataCenter::defaultCenter()->user();
        EXPECT_TRUE(klWaitFor([&] {
            for (const KLTradeRef& t : user->trades())
                if (t->orderID() == seeded.filledOrder) return true;
            return false;
        }));
        // Logs out and drains the queue so the library's session has ended before kavo logs in to
        // the same account.
        service->logout();
        service->queue()->sync([] {});
        return seeded;
    }
};

TEST_F(CliListsE2E, OrdersTradesAndTriggersShowTheBrokersBooks) {
    const Seeded seeded = seedBooks();
    ASSERT_NE(seeded.filledOrder, 0u);
    ASSERT_NE(seeded.restingOrder, 0u);
    ASSERT_NE(seeded.trigger, 0u);

    const CliRun orders = kavo({kJson, QStringLiteral("orders")});
    ASSERT_EQ(orders.exitCode, 0) << orders.err.toStdString();
    const QJsonArray orderList = orders.json().array();
    const QJsonObject resting = byKey(orderList, "orderID", qint64(seeded.restingOrder));
    EXPECT_EQ(resting.value("code").toString(), QStringLiteral("00005"));
    EXPECT_EQ(resting.value("price").toInteger(), seeded.restingPrice);
    // 400 is one lot of 00005 in the simulated stock list.
    EXPECT_EQ(resting.value("quantity").toInteger(), 400);
    EXPECT_FALSE(resting.value("isSell").toBool(true));
    const QJsonObject filled = byKey(orderList, "orderID", qint64(seeded.filledOrder));
    // The whole 100-share lot of 00700 filled.
    EXPECT_EQ(filled.value("successQuantity").toInteger(), 100);

    const CliRun trades = kavo({kJson, QStringLiteral("trades")});
    ASSERT_EQ(trades.exitCode, 0) << trades.err.toStdString();
    const QJsonObject trade = byKey(trades.json().array(), "orderID", qint64(seeded.filledOrder));
    EXPECT_EQ(trade.value("code").toString(), QStringLiteral("00700"));
    EXPECT_EQ(trade.value("quantity").toInteger(), 100);
    EXPECT_GT(trade.value("price").toInteger(), 0);
    // The resting order never traded.
    EXPECT_TRUE(byKey(trades.json().array(), "orderID", qint64(seeded.restingOrder)).isEmpty());

    const CliRun triggers = kavo({kJson, QStringLiteral("triggers")});
    ASSERT_EQ(triggers.exitCode, 0) << triggers.err.toStdString();
    const QJsonObject trigger = byKey(triggers.json().array(), "orderID", qint64(seeded.trigger));
    EXPECT_EQ(trigger.value("code").toString(), QStringLiteral("00700"));
    EXPECT_EQ(trigger.value("triggerPrice").toInteger(), seeded.triggerPrice);
    EXPECT_TRUE(trigger.value("triggerNotBigger").toBool());
    EXPECT_TRUE(trigger.value("isSell").toBool());

    // For people: the resting order's row with its price in currency units, the trigger's condition.
    const CliRun table = kavo({QStringLiteral("triggers")});
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    // section drops the header line; the row is the first remaining line containing the trigger's
    // id.
    const QString row =
        table.out.section('\n', 1).split('\n').filter(QString::number(seeded.trigger)).value(0);
    EXPECT_TRUE(row.contains(QStringLiteral(" le "))) << table.out.toStdString();
    // Prices are in thousandths of a currency unit: a trigger price of 12345 prints as 12.345, and
    // 12005 as 12.005 thanks to the zero padding.
    EXPECT_TRUE(row.contains(QStringLiteral("%1.%2")
                                 .arg(seeded.triggerPrice / 1000)
                                 .arg(seeded.triggerPrice % 1000, 3, 10, QChar('0'))))
        << table.out.toStdString();
}

// The demo account holds 1000000 in cash and 500000 in loanOrMta. Each position is valued at price
// / 1000 × quantity, so 2000 shares at 38500 are worth 77000; balance is cash plus all position
// values.
TEST_F(CliListsE2E, AccountShowsFundsAndPositionsValuedAtLivePrices) {
    const CliRun json = kavo({kJson, QStringLiteral("account")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject account = json.json().object();
    EXPECT_DOUBLE_EQ(account.value("cash").toDouble(), 1000000.0);
    EXPECT_DOUBLE_EQ(account.value("loanOrMta").toDouble(), 500000.0);
    EXPECT_FALSE(account.value("accountTypeString").toString().isEmpty());
    EXPECT_NE(account.value("accountType").toInt(), 0); // the demo is a margin account
    const QJsonArray positions = account.value("positions").toArray();
    // Exactly these three holdings, no more.
    const QList<std::pair<const char*, qint64>> held{{"00005", 2000}, {"00700", 1000}, {"02800", 5000}};
    ASSERT_EQ(positions.size(), held.size());
    double total = 0;
    for (const auto& [code, quantity] : held) {
        SCOPED_TRACE(code);
        const QJsonObject p = byKey(positions, "code", QString::fromLatin1(code));
        EXPECT_EQ(p.value("quantity").toInteger(), quantity);
        const qint64 price = p.value("price").toInteger();
        EXPECT_GT(price, 0); // the live price arrived before printing
        EXPECT_NEAR(p.value("value").toDouble(), double(price) / 1000.0 * double(quantity), 0.001);
        total += p.value("value").toDouble();
    }
    EXPECT_NEAR(account.value("positionValue").toDouble(), total, 0.01);
    EXPECT_NEAR(account.value("balance").toDouble(), 1000000.0 + total, 0.01);

    const CliRun text = kavo({QStringLiteral("account")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QRegularExpression(QStringLiteral("(?m)^cash: +1000000\\.00$"))))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QRegularExpression(QStringLiteral("(?m)^loanOrMta: +500000\\.00$"))))
        << text.out.toStdString();
    // The text row is found by code; the quantity must appear as its own space-delimited column.
    const QString row = text.out.split('\n').filter(QStringLiteral("02800")).value(0);
    EXPECT_TRUE(row.contains(QStringLiteral(" 5000 "))) << text.out.toStdString();
}

// The server's watchlist order must survive exactly, and each change must equal price minus
// previousClose.
TEST_F(CliListsE2E, WatchlistKeepsTheServersOrderWithPrices) {
    const CliRun json = kavo({kJson, QStringLiteral("watchlist")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonArray list = json.json().array();
    QStringList codes;
    for (const QJsonValue& v : list) {
        codes << v.toObject().value("code").toString();
        EXPECT_GT(v.toObject().value("price").toInteger(), 0) << codes.back().toStdString();
        EXPECT_GT(v.toObject().value("previousClose").toInteger(), 0) << codes.back().toStdString();
        EXPECT_EQ(v.toObject().value("change").toInteger(),
                  v.toObject().value("price").toInteger() - v.toObject().value("previousClose").toInteger());
    }
    EXPECT_EQ(codes, QStringList({"00700", "00005", "00941", "01299", "02800", "00388", "03690", "09988"}));

    const CliRun text = kavo({QStringLiteral("watchlist")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.split('\n').value(1).startsWith(QStringLiteral("00700"))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Tencent")) || text.out.contains(QStringLiteral("腾讯")))
        << text.out.toStdString();
}

// Covers one-shot JSON with the book, following, the human book table and three refused
// invocations.
TEST_F(CliListsE2E, QuotePrintsRecordsOnceOrAsTheyArriveAndRefusesUnknownCodes) {
    // Short codes are padded; the book has five levels a side, best bid under best ask.
    const CliRun once = kavo({kJson, QStringLiteral("quote"), QStringLiteral("700"), QStringLiteral("00005"),
                              QStringLiteral("--book")});
    ASSERT_EQ(once.exitCode, 0) << once.err.toStdString();
    const QJsonArray records = once.json().array();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].toObject().value("code").toString(), QStringLiteral("00700"));
    EXPECT_EQ(records[1].toObject().value("code").toString(), QStringLiteral("00005"));
    for (const QJsonValue& v : records) {
        const QJsonObject r = v.toObject();
        SCOPED_TRACE(r.value("code").toString().toStdString());
        EXPECT_GT(r.value("current").toInteger(), 0);
        EXPECT_GT(r.value("close").toInteger(), 0);
        const QJsonArray options = r.value("options").toArray();
        ASSERT_EQ(options.size(), 10);
        qint64 bid = 0, ask = 0;
        for (const QJsonValue& o : options) {
            // In the JSON book, index -1 is the best bid and 1 the best ask; ten entries are five
            // a side.
            if (o.toObject().value("index").toInt() == -1) bid = o.toObject().value("price").toInteger();
            if (o.toObject().value("index").toInt() == 1) ask = o.toObject().value("price").toInteger();
        }
        EXPECT_GT(bid, 0);
        EXPECT_GT(ask, bid);
    }

    // Following: one object per record for the whole time, each a full state of the code.
    const CliRun follow = kavo({kJson, QStringLiteral("quote"), QStringLiteral("00700"),
                                QStringLiteral("--follow"), QStringLiteral("2")});
    ASSERT_EQ(follow.exitCode, 0) << follow.err.toStdString();
    const QList<QJsonObject> lines = follow.jsonLines();
    // startSim sets a 100 ms push interval, so the run sees the reply and at least one push.
    EXPECT_GE(lines.size(), 2) << follow.out.toStdString(); // the reply, then pushes every 0.1 s
    for (const QJsonObject& line : lines) {
        EXPECT_EQ(line.value("code").toString(), QStringLiteral("00700"));
        EXPECT_GT(line.value("current").toInteger(), 0);
    }

    const CliRun book = kavo({QStringLiteral("quote"), QStringLiteral("00005"), QStringLiteral("--book")});
    ASSERT_EQ(book.exitCode, 0) << book.err.toStdString();
    EXPECT_TRUE(book.out.contains(QStringLiteral("bid qty"))) << book.out.toStdString();
    // Exactly five book rows, each starting with the code and a level from 1 to 5.
    EXPECT_EQ(book.out.split('\n').filter(QRegularExpression(QStringLiteral("^00005 +[1-5] "))).size(), 5)
        << book.out.toStdString();

    struct Case {
        QStringList args;
        const char* err;
    };
    const QList<Case> refused{
        {{QStringLiteral("quote"), QStringLiteral("00700"), QStringLiteral("99998")},
         "unknown stock code 99998"},
        {{QStringLiteral("quote")}, "usage"},
        {{QStringLiteral("quote"), QStringLiteral("00700"), QStringLiteral("--follow"), QStringLiteral("0")},
         "--follow"},
    };
    // Every refusal exits with 2, names the problem on standard error and prints nothing to
    // standard output, not even for the known 00700 given with an unknown code.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = kavo(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.err))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

// By code, the query must match the start or the end of each code returned.
TEST_F(CliListsE2E, SearchFindsByCodeAndByName) {
    const CliRun byCode = kavo({kJson, QStringLiteral("search"), QStringLiteral("0070")});
    ASSERT_EQ(byCode.exitCode, 0) << byCode.err.toStdString();
    const QJsonObject tencent = byKey(byCode.json().array(), "code", QStringLiteral("00700"));
    EXPECT_EQ(tencent.value("englishName").toString(), QStringLiteral("Tencent Holdings"));
    EXPECT_EQ(tencent.value("unit").toInteger(), 100);
    EXPECT_FALSE(tencent.value("spreadKey").toString().isEmpty());
    for (const QJsonValue& v : byCode.json().array()) {
        const QString code = v.toObject().value("code").toString();
        EXPECT_TRUE(code.startsWith(QStringLiteral("0070")) || code.endsWith(QStringLiteral("0070")))
            << code.toStdString();
    }

    // Names match case-blind, several words make one pattern; the table is sorted by code.
    const CliRun byName =
        kavo({QStringLiteral("search"), QStringLiteral("hsbc"), QStringLiteral("holdings")});
    ASSERT_EQ(byName.exitCode, 0) << byName.err.toStdString();
    EXPECT_TRUE(byName.out.split('\n').value(1).startsWith(QStringLiteral("00005")))
        << byName.out.toStdString();

    // A query of only blanks is a usage error, exit code 2.
    const CliRun nothing = kavo({QStringLiteral("search"), QStringLiteral("  ")});
    EXPECT_EQ(nothing.exitCode, 2);
}

} // namespace
