// kavo's order commands against the simulated broker: placing, changing, the setting actions and
// conditional orders, with the exact price texts and the usage errors.
#include "cli_runner.h"

#include "core/trade/ErrorTable.h"

#include <QDate>
#include <QDateTime>

namespace {

// Runs kavo's order commands end to end against the simulated broker and checks each run's exit
// code and output. placed adds --json and returns the whole parsed object, while acted takes its
// "order" member for actions on one existing order. id and text turn the numeric orderID into the
// ORDERID argument of later runs, so state made in one run is found by the next through the
// server. Broker refusals exit 1, and saysError matches the server's text in any of the three
// languages. Malformed arguments, and the unknown-ID cases listed with them, exit 2.
class CliOrdersE2E : public CliE2E {
protected:
    // kavo --json ...; the order in the result ("order" of an action's response, or the whole
    // document of a placing).
    QJsonObject placed(const QStringList& args) {
        // A nonzero exit is reported with the arguments and stderr but does not stop the test, so
        // the caller still gets whatever object was parsed.
        const CliRun run = kavo(QStringList{QStringLiteral("--json")} + args);
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString() << ": " << run.err.toStdString();
        return run.json().object();
    }
    QJsonObject acted(const QStringList& args) { return placed(args).value("order").toObject(); }

    static qint64 id(const QJsonObject& order) { return qint64(order.value("orderID").toDouble()); }
    // Formats an ID as the ORDERID argument of a later run.
    static QString text(qint64 v) { return QString::number(v); }
};

// The broker's text for a code, in whichever language the client shows it.
bool saysError(const QString& err, uint16_t code) {
    // An unknown code has no entry, and the check then fails instead of matching some text.
    const sim::trade::ErrorEntry* e = sim::trade::ErrorTable::find(code);
    return e && (err.contains(QString::fromUtf8(e->zh)) || err.contains(QString::fromUtf8(e->hk)) ||
                 err.contains(QString::fromUtf8(e->en)));
}

TEST_F(CliOrdersE2E, PlacedOrdersShowTheRepliedRecordAndRefusalsTheServersText) {
    // 0.3 must be exactly 300 thousandths; a resting buy far below the market.
    const QJsonObject buy = placed({"buy", "00700", "100", "0.3"});
    // Prices are integers in thousandths of a currency unit, so "0.3" comes back as 300.
    EXPECT_GT(id(buy), 0);
    EXPECT_EQ(buy.value("code").toString(), QStringLiteral("00700"));
    EXPECT_EQ(buy.value("price").toInteger(), 300);
    EXPECT_EQ(buy.value("quantity").toInteger(), 100);
    EXPECT_FALSE(buy.value("isSell").toBool(true));
    // The -1 defaults make a missing field fail rather than read as 0.
    EXPECT_EQ(buy.value("status").toInt(-1), 0);
    EXPECT_EQ(buy.value("orderType").toInt(-1), 0);

    // For people: the same record as a table row with the price in currency units.
    const CliRun table = kavo({"sell", "00005", "400", "300.2"});
    // Without --json the same record prints as a table with three decimals, so 300.2 shows as
    // "300.200".
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    EXPECT_TRUE(table.out.contains(QStringLiteral("300.200"))) << table.out.toStdString();
    EXPECT_TRUE(table.out.contains(QStringLiteral("sell")));
    EXPECT_TRUE(table.out.contains(QStringLiteral("orderID")));

    // An auction order without a price goes out at the current price (the record it comes back
    // in carries no order type).
    const QJsonObject auction = placed({"sell", "02800", "500", "--auction"});
    EXPECT_GT(id(auction), 0);
    // No price was given, so a positive price shows a current price was filled in.
    EXPECT_GT(auction.value("price").toInteger(), 0);
    EXPECT_TRUE(auction.value("isSell").toBool());

    // One broker refusal: its label, the arguments, extra environment for the run, and the error
    // code expected in stderr.
    struct Refusal {
        const char* what;
        QStringList args;
        QMap<QString, QString> env;
        uint16_t code;
    };
    // Each case is well formed, so it reaches the server. 150 shares is not a board lot, 2000 is
    // more than the 1000 held, 300.1 is off the price steps, and the environment overrides the
    // trading password.
    const QList<Refusal> refusals = {
        {"not a board lot", {"buy", "00700", "150", "0.3"}, {}, sim::trade::kErrorOddLot},
        // 1000 held
        {"more than is held", {"sell", "00700", "2000", "600"}, {}, sim::trade::kErrorNoSharesToSell},
        {"off the price steps", {"buy", "00700", "100", "300.1"}, {}, sim::trade::kErrorPriceNotOnTick},
        {"wrong trading password",
         {"buy", "00700", "100", "0.3"},
         {{"KAVO_TRADING_PASSWORD", "000000"}},
         sim::trade::kErrorTradingPasswordWrong},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        const CliRun run = kavo(r.args, r.env);
        // Server refusals exit 1, distinct from the usage errors' 2, and print nothing on stdout.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(saysError(run.err, r.code)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

TEST_F(CliOrdersE2E, AnOrderIsChangedDisabledEnabledAndCancelledOneByOneAndAllAtOnce) {
    // A resting buy that modify, disable, enable and cancel then act on by ID, each in its own
    // run.
    const qint64 first = id(placed({"buy", "00700", "100", "300"}));
    ASSERT_GT(first, 0);

    const QJsonObject changed = acted({"modify", text(first), "--price", "2.3", "--quantity", "200"});
    EXPECT_EQ(id(changed), first);
    // The new price 2.3 becomes 2300 thousandths.
    EXPECT_EQ(changed.value("price").toInteger(), 2300);
    EXPECT_EQ(changed.value("quantity").toInteger(), 200);

    // Each default is the opposite of the expected value, so a missing "enabled" field fails.
    EXPECT_FALSE(acted({"disable", text(first)}).value("enabled").toBool(true));
    EXPECT_TRUE(acted({"enable", text(first)}).value("enabled").toBool(false));
    const QJsonObject cancelled = acted({"cancel", text(first)});
    EXPECT_EQ(id(cancelled), first);
    // Status 2 is what a cancelled record carries.
    EXPECT_EQ(cancelled.value("status").toInt(-1), 2);

    // A cancelled order cannot be cancelled again: the server says why.
    const CliRun again = kavo({"cancel", text(first)});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(saysError(again.err, sim::trade::kErrorNoSuchOrder)) << again.err.toStdString();

    const qint64 second = id(placed({"buy", "00700", "100", "300.2"}));
    const qint64 third = id(placed({"buy", "00005", "400", "50"}));
    // Keys an --all response's "orders" array by orderID, so the checks do not depend on the order
    // of the reply.
    const auto byID = [](const QJsonObject& response) {
        QMap<qint64, QJsonObject> orders;
        for (const QJsonValue& o : response.value("orders").toArray())
            orders.insert(id(o.toObject()), o.toObject());
        return orders;
    };
    // The --all reply lists only the orders it acted on, which is why the first order, already
    // cancelled, is absent.
    const QMap<qint64, QJsonObject> disabled = byID(placed({"disable", "--all"}));
    EXPECT_FALSE(disabled.contains(first)); // already out of the market
    for (const qint64 o : {second, third}) {
        ASSERT_TRUE(disabled.contains(o)) << o;
        EXPECT_FALSE(disabled[o].value("enabled").toBool(true));
    }
    const QMap<qint64, QJsonObject> gone = byID(placed({"cancel", "--all"}));
    for (const qint64 o : {second, third}) {
        ASSERT_TRUE(gone.contains(o)) << o;
        EXPECT_EQ(gone[o].value("status").toInt(-1), 2);
    }
}

TEST_F(CliOrdersE2E, AConditionalOrderIsPlacedDisabledAndDeleted) {
    // Three days ahead keeps --until in the future whenever the test runs.
    const QDate day = QDate::currentDate().addDays(3);
    const QJsonObject t = placed({"trigger", "buy", "00700", "100", "300", "--when", "le", "--at", "310.4",
                                  "--until", day.toString(Qt::ISODate)});
    const qint64 trigger = id(t);
    ASSERT_GT(trigger, 0);
    EXPECT_TRUE(t.value("triggerOrder").toBool());
    EXPECT_TRUE(t.value("triggerNotBigger").toBool());
    // 310.4 becomes 310400 thousandths and the limit price 300 becomes 300000.
    EXPECT_EQ(t.value("triggerPrice").toInteger(), 310400);
    EXPECT_EQ(t.value("price").toInteger(), 300000);
    // The expiry is the last second of the --until day in local time, as seconds since the epoch.
    EXPECT_EQ(t.value("triggerExpired").toInteger(),
              QDateTime(day, QTime(23, 59, 59), Qt::LocalTime).toSecsSinceEpoch());
    EXPECT_EQ(t.value("triggerState").toInt(-1), 0);

    EXPECT_EQ(id(acted({"disable", text(trigger), "--trigger"})), trigger);
    // Disabled already: the server refuses a second time.
    EXPECT_EQ(kavo({"disable", text(trigger), "--trigger"}).exitCode, 1);

    const QJsonObject deleted = acted({"delete", text(trigger), "--trigger"});
    EXPECT_EQ(id(deleted), trigger);
    // A deleted trigger order reports state 4, against 0 right after placing.
    EXPECT_EQ(deleted.value("triggerState").toInt(-1), 4);
    const CliRun after = kavo({"delete", text(trigger), "--trigger"});
    // Deleting a deleted trigger exits 2 with "no such order", unlike the second disable's exit 1.
    EXPECT_EQ(after.exitCode, 2);
    EXPECT_TRUE(after.err.contains(QStringLiteral("no such order"))) << after.err.toStdString();
}

TEST_F(CliOrdersE2E, UsageErrorsAreCaughtBeforeAnythingIsSent) {
    struct Case {
        QStringList args;
        const char* err;
    };
    // Each case must exit 2 with the fragment in stderr. The bad prices have more than three
    // decimals, an exponent, a negative value or zero. The bad quantities are fractional or zero.
    // Trigger orders need a valid side, --when, --at and a real, future --until. modify needs
    // --price or --quantity, with at most three decimals. ORDERID and --all exclude each other.
    // Unknown IDs are reported the same way.
    const QList<Case> cases = {
        {{"buy", "00700", "100", "1.2345"}, "PRICE"},
        {{"buy", "00700", "100", "1e3"}, "PRICE"},
        {{"buy", "00700", "100", "-1"}, "PRICE"},
        {{"buy", "00700", "100", "0"}, "PRICE"},
        {{"sell", "00700", "100"}, "CODE QUANTITY PRICE"},
        {{"buy", "00700", "1.5", "3"}, "QUANTITY"},
        {{"buy", "00700", "0", "3"}, "QUANTITY"},
        {{"trigger", "hold", "00700", "100", "3"}, "buy or sell"},
        {{"trigger", "buy", "00700", "100", "3", "--when", "gt", "--at", "3", "--until", "2099-01-01"},
         "--when"},
        {{"trigger", "buy", "00700", "100", "3", "--when", "le", "--until", "2099-01-01"}, "--at"},
        {{"trigger", "buy", "00700", "100", "3", "--when", "le", "--at", "3", "--until", "2099-02-30"},
         "--until"},
        {{"trigger", "buy", "00700", "100", "3", "--when", "le", "--at", "3", "--until", "2001-01-01"},
         "passed"},
        {{"modify", "5"}, "--price or --quantity"},
        {{"modify", "5", "--price", "2.0001"}, "--price"},
        {{"cancel"}, "ORDERID or --all"},
        {{"cancel", "5", "--all"}, "ORDERID or --all"},
        {{"delete", "--all"}, "--all"},
        {{"enable", "x1"}, "ORDERID"},
        {{"cancel", "987654321"}, "no such order"},
        {{"modify", "987654321", "--quantity", "100"}, "no such order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = kavo(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.err))) << run.err.toStdString();
    }
}

} // namespace
