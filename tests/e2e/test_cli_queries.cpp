// kavo's watchlist, history, statement, chart, settings and password commands against the
// simulator: what one run changes is what the next run (a fresh login) finds on the server.
#include "cli_runner.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

// Runs kavo's watchlist, history, balance, chart, settings and password commands end to end
// against the simulator, each run a separate process. Helpers read the codes out of a JSON array
// and format last month as yyyy-MM. ownConfig points XDG_CONFIG_HOME at a fresh temporary folder,
// optionally with a deployment.ini, so a run starts without local settings. CliQueriesHistoryE2E
// starts the simulator with three records per history page so a month spans several pages, then
// compares the result with a second simulator serving the month in one page. What one run changes
// is checked by a later run, so the server is what keeps it.
QStringList codesOf(const CliRun& run) {
    QStringList codes;
    for (const QJsonValue& v : run.json().array())
        codes << v.toObject().value("code").toString();
    return codes;
}

// Formats the month before today as yyyy-MM, the form --month and balance month take.
QString lastMonth() {
    return QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM"));
}

class CliQueriesE2E : public CliE2E {
protected:
    // A configuration folder of its own for one run (deployment file, settings store).
    QMap<QString, QString> ownConfig(const QString& deployment = {}) {
        // Keeping each folder in dirs keeps it alive past the call; it is removed with the
        // fixture.
        dirs.push_back(std::make_unique<QTemporaryDir>());
        const QString path = dirs.back()->path();
        if (!deployment.isEmpty()) {
            // The deployment file goes under KavoTrader inside the configuration root.
            QDir().mkpath(path + "/KavoTrader");
            QFile file(path + "/KavoTrader/deployment.ini");
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(deployment.toUtf8());
        }
        // The map is passed as the run's extra environment.
        return {{QStringLiteral("XDG_CONFIG_HOME"), path}};
    }

    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
};

TEST_F(CliQueriesE2E, WatchEditsAreKeptByTheServerInOrder) {
    const CliRun added = kavo({"--json", "watch", "add", "00002", "00005"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // The simulator's starting watchlist, in server order.
    const QStringList start{"00700", "00005", "00941", "01299", "02800", "00388", "03690", "09988"};
    EXPECT_EQ(codesOf(added), start + QStringList{"00002"}); // 00005 is there already

    // A new login downloads the list: the addition was stored.
    const CliRun removed = kavo({"--json", "watch", "remove", "00700"});
    ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    // mid(1) drops 00700 from the front while 00002 stays last, so removals and order survive a
    // new login.
    EXPECT_EQ(codesOf(removed), start.mid(1) + QStringList{"00002"});

    // set replaces the whole list in the given order.
    const CliRun set = kavo({"--json", "watch", "set", "00941", "00002"});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(codesOf(set), (QStringList{"00941", "00002"}));

    const CliRun text = kavo({"watch", "add", "00941"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // Plain output is a header line and then one line per code; adding 00941, already present,
    // leaves two codes.
    const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("code")) << text.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith("00941"));
    EXPECT_TRUE(lines[2].startsWith("00002"));
}

class CliQueriesHistoryE2E : public CliQueriesE2E {
protected:
    // Three records per page, so a month of orders needs several requests.
    static constexpr int kPageSize = 3;
    // The simulator is started here with the small page size; CliE2E::SetUp is not called.
    void SetUp() override {
        SimConfig config;
        config.historyPageSize = kPageSize;
        startSim(config);
    }
};

TEST_F(CliQueriesHistoryE2E, AMonthIsGatheredOverEveryPage) {
    const CliRun paged = kavo({"--json", "history", "orders", "--month", lastMonth()});
    ASSERT_EQ(paged.exitCode, 0) << paged.err.toStdString();
    const QJsonArray records = paged.json().object().value("records").toArray();
    // More than two pages' worth guarantees at least three page requests.
    ASSERT_GT(records.size(), 2 * kPageSize) << "too few orders to need several pages";

    // The same seeded past served in one page.
    SimConfig onePage;
    onePage.historyDays = 40;
    // A page size this large puts the whole month in one page.
    onePage.historyPageSize = 100000;
    std::unique_ptr<SimServer> whole = SimServer::startInProcess(onePage);
    ASSERT_TRUE(whole);
    // Swapping sim around this one run points it at the single-page server. The second swap
    // restores the fixture's server before any assertion can return early; whole then holds the
    // single-page server and is destroyed at scope end.
    std::swap(sim, whole);
    const CliRun single = kavo({"--json", "history", "orders", "--month", lastMonth()});
    std::swap(sim, whole);
    ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
    // Sorting makes the comparison ignore the order of pages and records.
    const auto ids = [](const QJsonArray& list) {
        QList<qint64> out;
        for (const QJsonValue& v : list)
            out << qint64(v.toObject().value("orderID").toDouble());
        std::sort(out.begin(), out.end());
        return out;
    };
    const QList<qint64> pagedIds = ids(records);
    EXPECT_EQ(pagedIds, ids(single.json().object().value("records").toArray()));
    // A set as large as the list means no ID repeats across pages.
    EXPECT_EQ(QSet<qint64>(pagedIds.begin(), pagedIds.end()).size(), pagedIds.size())
        << "an order came twice";

    // The day form gives that day's orders of the month.
    const QJsonObject first = records.first().toObject();
    // Dates are seconds since the epoch, read in the Asia/Hong_Kong zone so the day matches how
    // the month's records are split here.
    const QDate day =
        QDateTime::fromSecsSinceEpoch(qint64(first.value("date").toDouble()), QTimeZone("Asia/Hong_Kong"))
            .date();
    int thatDay = 0;
    for (const QJsonValue& v : records)
        if (QDateTime::fromSecsSinceEpoch(qint64(v.toObject().value("date").toDouble()),
                                          QTimeZone("Asia/Hong_Kong"))
                .date() == day)
            ++thatDay;
    const CliRun daily = kavo({"--json", "history", "orders", "--day", day.toString(Qt::ISODate)});
    ASSERT_EQ(daily.exitCode, 0) << daily.err.toStdString();
    // The --day query must return exactly the month's records that fall on that day.
    EXPECT_EQ(daily.json().object().value("records").toArray().size(), thatDay);

    // Trades: the turnover is the whole month's, over every page.
    const CliRun trades = kavo({"--json", "history", "trades", "--month", lastMonth()});
    ASSERT_EQ(trades.exitCode, 0) << trades.err.toStdString();
    const QJsonObject t = trades.json().object();
    const QJsonArray tradeRecords = t.value("records").toArray();
    ASSERT_GT(tradeRecords.size(), kPageSize);
    double turnover = 0;
    for (const QJsonValue& v : tradeRecords)
        turnover +=
            v.toObject().value("price").toDouble() * v.toObject().value("quantity").toDouble() / 1000.0;
    // The 0.001 tolerance absorbs floating-point rounding of the sum.
    EXPECT_NEAR(t.value("turnover").toDouble(), turnover, 0.001);
}

TEST_F(CliQueriesE2E, BalanceStatementsOfTheSeededPast) {
    const CliRun summary = kavo({"--json", "balance", "summary"});
    ASSERT_EQ(summary.exitCode, 0) << summary.err.toStdString();
    const QJsonArray points = summary.json().object().value("records").toArray();
    ASSERT_GE(points.size(), 20); // the weekdays of the seeded past and today
    double largest = 0;
    for (const QJsonValue& v : points)
        largest = std::max(largest, v.toObject().value("value").toDouble());
    EXPECT_GT(largest, 1000000); // cash plus the positions
    // "max" must equal the largest point exactly.
    EXPECT_EQ(summary.json().object().value("max").toDouble(), largest);

    const CliRun month = kavo({"--json", "balance", "month", lastMonth()});
    ASSERT_EQ(month.exitCode, 0) << month.err.toStdString();
    QString changedDay;
    int days = 0;
    for (const QJsonValue& v : month.json().object().value("records").toArray()) {
        const QJsonObject d = v.toObject();
        const QDate date =
            QDateTime::fromSecsSinceEpoch(qint64(d.value("time").toDouble()), QTimeZone("Asia/Hong_Kong"))
                .date();
        // Every record of balance month falls in that month in Hong Kong time.
        EXPECT_EQ(date.toString("yyyy-MM"), lastMonth());
        // Each day's total is exactly its position value plus cash.
        EXPECT_EQ(d.value("total").toDouble(), d.value("position").toDouble() + d.value("cash").toDouble());
        // The last modified day found is used for the day statement below.
        if (d.value("modified").toBool()) changedDay = date.toString(Qt::ISODate);
        ++days;
    }
    EXPECT_GE(days, 5);
    ASSERT_FALSE(changedDay.isEmpty()) << "no day of last month changed the books";

    const CliRun day = kavo({"--json", "balance", "day", changedDay});
    ASSERT_EQ(day.exitCode, 0) << day.err.toStdString();
    const QJsonObject statement = day.json().object();
    const QJsonArray positions = statement.value("positions").toArray();
    ASSERT_FALSE(positions.isEmpty());
    double held = 0;
    for (const QJsonValue& v : positions) {
        EXPECT_GT(v.toObject().value("quantity").toDouble(), 0);
        held += v.toObject().value("value").toDouble();
    }
    // The position value is the sum of the listed positions' values, and the total adds cash.
    EXPECT_EQ(statement.value("positionValue").toDouble(), held);
    EXPECT_EQ(statement.value("total").toDouble(), held + statement.value("cash").toDouble());

    // The date is well formed but before the seeded past, so the run exits 1, not 2.
    const CliRun before = kavo({"balance", "day", "2001-03-05"});
    EXPECT_EQ(before.exitCode, 1) << before.err.toStdString();
    EXPECT_TRUE(before.err.contains("no statement for 2001-03-05")) << before.err.toStdString();
}

TEST_F(CliQueriesE2E, ChartsOnlyWhereTheDeploymentOpensTheQuotationConnection) {
    // The line quotationAccount=* lets these runs open the quotation connection.
    const auto designated = ownConfig(QStringLiteral("quotationAccount=*\n"));
    const CliRun intraday = kavo({"--json", "chart", "00700", "--intraday"}, designated);
    ASSERT_EQ(intraday.exitCode, 0) << intraday.err.toStdString();
    const QJsonObject line = intraday.json().object();
    EXPECT_EQ(line.value("code").toString(), "00700");
    const QJsonArray points = line.value("items").toArray();
    ASSERT_FALSE(points.isEmpty());
    for (const QJsonValue& v : points) {
        const QJsonObject p = v.toObject();
        EXPECT_GE(p.value("close").toInt(), line.value("priceLow").toInt());
        EXPECT_LE(p.value("close").toInt(), line.value("priceHigh").toInt());
        // Turnover is money in dollars: over the minute's shares it is a price of the day.
        if (p.value("volume").toDouble() > 0) {
            // Turnover over volume is dollars per share; × 1000 puts it in the thousandths of
            // priceLow and priceHigh, and ±1 allows for rounding.
            const double paid = p.value("turnover").toDouble() / p.value("volume").toDouble() * 1000;
            EXPECT_GE(paid, line.value("priceLow").toInt() - 1);
            EXPECT_LE(paid, line.value("priceHigh").toInt() + 1);
        }
    }

    const CliRun kline = kavo({"--json", "chart", "00005", "--kline", "day"}, designated);
    ASSERT_EQ(kline.exitCode, 0) << kline.err.toStdString();
    // A day kline reports type 2.
    EXPECT_EQ(kline.json().object().value("type").toInt(), 2);
    const QJsonArray candles = kline.json().object().value("items").toArray();
    ASSERT_GE(candles.size(), 20);
    qint64 previous = 0;
    for (const QJsonValue& v : candles) {
        const QJsonObject c = v.toObject();
        // Candle times must strictly increase, starting from 0.
        EXPECT_GT(qint64(c.value("time").toDouble()), previous);
        previous = qint64(c.value("time").toDouble());
        EXPECT_LE(c.value("low").toInt(), std::min(c.value("open").toInt(), c.value("close").toInt()));
        EXPECT_GE(c.value("high").toInt(), std::max(c.value("open").toInt(), c.value("close").toInt()));
    }

    // A config without deployment.ini refuses charts with exit 1, names quotationAccount and
    // prints nothing.
    const CliRun refused = kavo({"chart", "00700", "--intraday"}, ownConfig());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("quotationAccount")) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
}

TEST_F(CliQueriesE2E, ASettingSetIsDownloadedByTheNextLoginElsewhere) {
    // Stores setting 2122 as 45 from the default configuration.
    const CliRun set = kavo({"--json", "settings", "set", "2122", "45"});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(set.json().object().value("value").toInt(), 45);

    // Another computer: an empty settings store, filled from the server at login.
    const CliRun one = kavo({"--json", "settings", "get", "2122"}, ownConfig());
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(one.json().object().value("value").toInt(), 45);

    // Yet another empty store gets all settings from the server: 15 of them, 2122 and 2171 among
    // them.
    const CliRun all = kavo({"--json", "settings", "get"}, ownConfig());
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    QMap<int, QJsonValue> values;
    for (const QJsonValue& v : all.json().array())
        values.insert(v.toObject().value("key").toInt(), v.toObject().value("value"));
    EXPECT_EQ(values.size(), 15);
    EXPECT_EQ(values.value(2122).toInt(), 45);
    EXPECT_TRUE(values.contains(2171));
}

TEST_F(CliQueriesE2E, PasswordChangesTakeEffectForTheNextLogin) {
    const QMap<QString, QString> toNew{{"KAVO_NEW_PASSWORD", "fresh5678"}};
    // The new password comes from KAVO_NEW_PASSWORD, not the command line.
    const CliRun changed = kavo({"password", "change", "--login"}, toNew);
    ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
    EXPECT_FALSE(changed.out.contains("fresh5678"));
    // Neither the new nor the old login password may be printed.
    EXPECT_FALSE(changed.out.contains("demo1234"));

    // The new password logs in; without the override the run uses the old one, which must now
    // fail.
    EXPECT_EQ(kavo({"login"}, {{"KAVO_PASSWORD", "fresh5678"}}).exitCode, 0);
    EXPECT_EQ(kavo({"login"}).exitCode, 1) << "the old password still works";

    // The trading password: the old one is proved first, so a wrong one is refused.
    const QMap<QString, QString> loginNew{{"KAVO_PASSWORD", "fresh5678"}};
    // Every later run must log in with the new password, so each environment starts from loginNew.
    QMap<QString, QString> wrongOld = loginNew;
    wrongOld.insert("KAVO_TRADING_PASSWORD", "999999");
    wrongOld.insert("KAVO_NEW_PASSWORD", "654321");
    const CliRun refused = kavo({"password", "change", "--trading"}, wrongOld);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.err.isEmpty());

    QMap<QString, QString> rightOld = loginNew;
    rightOld.insert("KAVO_NEW_PASSWORD", "654321");
    ASSERT_EQ(kavo({"password", "change", "--trading"}, rightOld).exitCode, 0);
    // 123456 no longer unlocks trading; 654321 does.
    QMap<QString, QString> back = loginNew;
    back.insert("KAVO_NEW_PASSWORD", "123456");
    // Without a KAVO_TRADING_PASSWORD override the old trading password is proved, and it is now
    // refused.
    EXPECT_EQ(kavo({"password", "change", "--trading"}, back).exitCode, 1);
    back.insert("KAVO_TRADING_PASSWORD", "654321");
    EXPECT_EQ(kavo({"password", "change", "--trading"}, back).exitCode, 0);
}

TEST_F(CliQueriesE2E, UsageErrorsExitTwoWithTheReason) {
    struct Case {
        QStringList args;
        const char* err;
    };
    // Each case must exit 2 with the reason in stderr. The cases are unknown or missing
    // subcommands, an unknown stock, and impossible dates or months such as 2024-02-30 and
    // 2024-13. The rest are --day with --month together, an unknown kline span, an unknown
    // setting, a negative value, and zero or both password kinds.
    const QList<Case> cases = {
        {{"watch"}, "watch add|remove|set"},
        {{"watch", "swap", "00700"}, "watch add|remove|set"},
        {{"watch", "add", "ZZZZZ"}, "ZZZZZ is not in the stock list"},
        {{"history", "orders"}, "history orders|trades"},
        {{"history", "orders", "--day", "2024-02-30"}, "YYYY-MM-DD"},
        {{"history", "trades", "--day", "2024-02-01", "--month", "2024-02"}, "history orders|trades"},
        {{"history", "deals", "--month", "2024-02"}, "history orders|trades"},
        {{"balance", "month", "2024-13"}, "YYYY-MM"},
        {{"balance", "week"}, "balance summary"},
        {{"chart", "00700"}, "chart CODE"},
        {{"chart", "00700", "--kline", "year"}, "day, week or month"},
        {{"settings", "set", "9999", "1"}, "unknown setting 9999"},
        {{"settings", "set", "2122", "-1"}, "whole number"},
        {{"password", "change"}, "--login|--trading"},
        {{"password", "change", "--login", "--trading"}, "--login|--trading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = kavo(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.err))) << run.err.toStdString();
    }
}

} // namespace
