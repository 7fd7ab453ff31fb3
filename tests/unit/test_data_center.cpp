/*
 * Unit tests of the process-wide KLDataCenter: version and language parsing, the stock list loaded
 * for the chosen environment, the usage log and the server clock. Every test works on the one
 * object returned by defaultCenter(), so environment, language, log and published list carry over
 * from one test to the next. Tests that depend on such state set it first or measure only what
 * they add. Stock list files are written into NSPathEx::docPath() before the environment switches
 * that read them.
 */
#include "service/KLDataCenter.h"
#include "support/NSPathEx.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Each component is weighted by a power of ten counted from the right, and the results are added.
// "1.10.2" gives 100 + 100 + 2 = 202 and "2.0" gives 20. A trailing non-digit ("3b") is dropped, a
// non-numeric component ("x") counts as 0, and an empty string gives 0.
TEST(KLDataCenter, VersionFromString) {
    const struct {
        const char* text;
        int version;
    } cases[] = {
        {"2.0", 20}, {"1.10.2", 202}, {"1.1.4", 114}, {"3", 3}, {"", 0}, {"1.2.3b", 123}, {"1.x.2", 102},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KLDataCenter::versionFromString(c.text), c.version) << c.text;
    // The test program runs as version 1.1.4.
    EXPECT_EQ(KLDataCenter::defaultCenter()->appVersion(), 114);
}

// The first entry that exactly matches "zh-Hans" (0, "zh") or "zh-Hant" (1, "hk") decides, and
// "en" ends the search with 2. "zh-Hans-CN", lowercase "zh-hant", "zh-TW" and an empty list all
// fall through to 2, "en".
TEST(KLDataCenter, LanguageFromPreferred) {
    const struct {
        QStringList preferred;
        int language;
        const char* key;
    } cases[] = {
        {{"fr", "zh-Hant", "en"}, 1, "hk"},
        {{"zh-Hans"}, 0, "zh"},
        {{"en", "zh-Hans"}, 2, "en"},
        {{"de", "zh-Hans", "zh-Hant"}, 0, "zh"},
        {{"zh-Hans-CN"}, 2, "en"},
        {{"zh-hant", "zh-TW"}, 2, "en"},
        {{}, 2, "en"},
    };
    for (const auto& c : cases) {
        const auto [language, key] = KLDataCenter::languageFromPreferred(c.preferred);
        EXPECT_EQ(language, c.language) << c.preferred.join(',').toStdString();
        EXPECT_EQ(key, c.key) << c.preferred.join(',').toStdString();
    }
}

TEST(KLDataCenter, LanguageSwitchKeepsNumberAndKeyTogether) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    center->setAppLanguage(1);
    EXPECT_EQ(center->appLanguage(), 1);
    EXPECT_EQ(center->appLanguageKey(), "hk");
    // 7 is out of range and is ignored: both the number and the key keep their previous values.
    center->setAppLanguage(7);
    EXPECT_EQ(center->appLanguage(), 1);
    center->setAppLanguage(0);
    EXPECT_EQ(center->appLanguageKey(), "zh");
}

TEST(KLDataCenter, StartsWithDefaults) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    // Just getting the center must leave the documents folder in place. It must not start a login
    // either.
    EXPECT_TRUE(QDir(NSPathEx::docPath()).exists());
    EXPECT_TRUE(center->webLinkPrefix().endsWith("/user/extlogin?")) << center->webLinkPrefix().toStdString();
    EXPECT_FALSE(center->isLogined());
}

class StockListTest : public testing::Test {
protected:
    // Writes a one-stock list with unit 100 and a spread table "1" holding {250, 1}, through
    // KLStockList::writeCache. An ASSERT here returns only from this helper, not from the test.
    static void writeList(const QString& name, const QString& code) {
        QDir().mkpath(NSPathEx::docPath());
        KLStockList list;
        auto stock = std::make_shared<KLStock>();
        stock->setCode(code);
        stock->setUnit(100);
        list.stocks.insert(code, stock);
        list.spreads.insert(QStringLiteral("1"), {{250, 1}});
        ASSERT_TRUE(KLStockList::writeCache(list, NSPathEx::docPath() + "/" + name));
    }
    // Writes raw bytes in place of a list file, so malformed files can be tested.
    static void writeRaw(const QString& name, const QByteArray& raw) {
        QFile file(NSPathEx::docPath() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(raw);
    }
    // Sorted so comparisons do not depend on the container's key order.
    static QStringList codes() {
        QStringList out = KLDataCenter::defaultCenter()->stocks().keys();
        out.sort();
        return out;
    }
};

TEST_F(StockListTest, LoadsTheListOfTheChosenEnvironmentOnce) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    // stocks.dat belongs to the production environment and stocks_sandbox.dat to the other one. A
    // different code in each shows which file was read.
    writeList("stocks.dat", "00700");
    writeList("stocks_sandbox.dat", "99999");

    if (center->appProductEnv()) center->setAppProductEnv(false); // make the next call a switch
    center->setAppProductEnv(true);
    EXPECT_TRUE(center->appProductEnv());
    EXPECT_EQ(codes(), QStringList{"00700"});
    // A snapshot kept across the later switches, to show that publishing a new list leaves it
    // unchanged.
    const KLStockListRef list = center->stockList();
    ASSERT_TRUE(list->stocks.value("00700"));
    EXPECT_EQ(list->stocks.value("00700")->unit(), 100u);
    EXPECT_EQ(center->spreads().value("1"), (KLSpreadTable{{250, 1}}));

    // Same environment with a list loaded: the file is not read again.
    writeList("stocks.dat", "00005");
    // Same environment while a list is loaded: the rewritten 00005 file is not read, so 00700
    // stays.
    center->setAppProductEnv(true);
    EXPECT_EQ(codes(), QStringList{"00700"});

    center->setAppProductEnv(false);
    EXPECT_FALSE(center->appProductEnv());
    EXPECT_EQ(codes(), QStringList{"99999"});

    // Back to production reads its file afresh.
    center->setAppProductEnv(true);
    EXPECT_EQ(codes(), QStringList{"00005"});
    // A snapshot taken earlier is not changed by what was published since.
    EXPECT_TRUE(list->stocks.contains("00700"));
    EXPECT_FALSE(list->stocks.contains("00005"));
}

TEST_F(StockListTest, UnreadableListLeavesNoneAndIsRetried) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    QFile::remove(NSPathEx::docPath() + "/stocks_sandbox.dat");
    center->setAppProductEnv(true);
    center->setAppProductEnv(false); // a switch, and no file
    EXPECT_FALSE(center->appProductEnv());
    EXPECT_TRUE(center->stocks().isEmpty());
    ASSERT_TRUE(center->stockList()); // an empty list, never null

    writeRaw("stocks_sandbox.dat", QByteArray("\xa2\x66stocks", 8)); // map cut short
    // Re-selecting the same environment rereads the file, because no list is loaded. The truncated
    // data leaves both stocks and spreads empty.
    center->setAppProductEnv(false);
    EXPECT_TRUE(center->stocks().isEmpty());
    EXPECT_TRUE(center->spreads().isEmpty());

    // With no list loaded, the same environment reads the file again.
    writeList("stocks_sandbox.dat", "00011");
    center->setAppProductEnv(false);
    EXPECT_EQ(codes(), QStringList{"00011"});
}

TEST_F(StockListTest, PublishedListIsSharedWhole) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    auto list = std::make_shared<KLStockList>();
    list->stocks.insert("00700", std::make_shared<KLStock>());
    center->setStockList(list);
    EXPECT_EQ(center->stockList(), list); // the same object, not a copy
    EXPECT_EQ(codes(), QStringList{"00700"});

    // A published list counts as loaded: the same environment keeps it.
    center->setAppProductEnv(center->appProductEnv());
    EXPECT_EQ(center->stockList(), list);

    // Publishing null clears the stocks. The empty-but-non-null rule above still applies to
    // stockList().
    center->setStockList(nullptr);
    EXPECT_TRUE(center->stocks().isEmpty());
}

TEST(KLDataCenter, UsageLogCountsAndKeepsOrder) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    // Earlier tests may have logged entries, so only entries appended from here on are checked.
    const qsizetype before = center->logDic().size();
    center->logClickKey(61001);
    center->logValue(QVariant::fromValue<uint16_t>(12), 61002);
    center->logClickKey(61001);
    center->logClickKey(61001);
    center->logClickKey(61003);
    center->logValue(QVariant::fromValue<uint16_t>(13), 61002);

    // Each key gets one entry, in the order it was first logged. Clicks count up: 61001 was
    // clicked three times, giving 3. logValue replaces the value in place: 12 becomes 13, and
    // 61002 stays second.
    const auto log = center->logDic().mid(before);
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].first, 61001);
    EXPECT_EQ(log[0].second.toInt(), 3);
    EXPECT_EQ(log[1].first, 61002);
    EXPECT_EQ(log[1].second.toInt(), 13);
    EXPECT_EQ(log[2].first, 61003);
    EXPECT_EQ(log[2].second.toInt(), 1);
}

TEST(KLDataCenter, ServerClockAdvancesByTicks) {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    // With no time set, a tick must not invent one.
    center->onServerTimeTimerFire();
    EXPECT_FALSE(center->serverTime().isValid());

    // Given in Hong Kong time, kept in UTC.
    const QDateTime hk(QDate(2024, 3, 1), QTime(9, 30), QTimeZone(8 * 3600));
    // 09:30 at UTC+8 is stored as 01:30 UTC, yet it still compares equal to the original value.
    center->setServerTime(hk);
    EXPECT_EQ(center->serverTime().toString(Qt::ISODateWithMs), "2024-03-01T01:30:00.000Z");
    EXPECT_EQ(center->serverTime(), hk);
    center->onServerTimeTimerFire();
    center->onServerTimeTimerFire();
    // Two ticks add 400 ms, so each tick advances the clock by 200 ms.
    EXPECT_EQ(center->serverTime(), hk.addMSecs(400));
    EXPECT_EQ(center->serverTime().time(), QTime(1, 30, 0, 400));

    // Setting an invalid time stops the clock, and later ticks leave it invalid.
    center->setServerTime(QDateTime());
    center->onServerTimeTimerFire();
    EXPECT_FALSE(center->serverTime().isValid());
}

// The clock runs on the main thread's event loop even when a worker thread touches the center first.
TEST(KLDataCenter, ClockTicksOnMainLoopAfterFirstUseElsewhere) {
    KLDataCenter* fromWorker = nullptr;
    // The first call comes from a worker thread. It must return the same center and still start
    // its timer on the main loop.
    std::thread worker([&fromWorker] { fromWorker = KLDataCenter::defaultCenter(); });
    worker.join();
    ASSERT_EQ(fromWorker, KLDataCenter::defaultCenter());

    const QDateTime start = QDateTime::currentDateTimeUtc();
    fromWorker->setServerTime(start);
    // Pumps main-loop events in 50 ms slices for up to 10 s. The loop ends as soon as a tick moves
    // the time.
    QDeadlineTimer deadline(10000);
    while (fromWorker->serverTime() == start && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GT(fromWorker->serverTime(), start);
}

} // namespace
