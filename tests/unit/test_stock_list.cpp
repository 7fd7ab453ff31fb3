/*
 * Checks both storage forms of KLStockList. parseBlob reads a helper-built binary blob into spread
 * tables and stock records, and inflate decompresses such a blob against an announced size.
 * writeCache and readCache store a parsed list as a CBOR map with exactly a stocks and a spreads
 * entry. Parsing keeps the later of duplicate spread keys and stock codes, skips a record whose
 * code cannot be decoded, and drops an undecodable keyword. Truncations, oversized counts and
 * sizes, and damaged or wrongly typed cache files all yield nothing.
 */
#include "fixtures/stock_list_blob.h"
#include "model/KLStockList.h"
#include "support/NSPathEx.h"

#include <QCborArray>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// 32 characters mixing lower and upper case, so a check can see the version come back unaltered.
const std::string kVersion = "0123456789abcdef0123456789ABCDEF";

std::vector<KLTestSpreadTable> tables() {
    return {{1, {{250, 5}, {500, 10}}}, {3, {{100, 1}}}, {1, {{1000, 50}}}}; // key 1 twice: the later wins
}

std::vector<KLTestStockRecord> records() {
    KLTestStockRecord tencent{"00700", 100, 1, "腾讯控股", "騰訊控股", "TENCENT", {"TX", "TXKG"}};
    // Empty Chinese names: both name getters are expected to fall back to the English name.
    KLTestStockRecord noChinese{"00005", 400, 3, "", "", "HSBC HOLDINGS", {}};
    KLTestStockRecord badKeyword{
        "00011", 100, 1, "恒生银行", "恆生銀行", "HANG SENG BANK", {"HSB", "\xC3\x28", "HS"}};
    KLTestStockRecord first{"00001", 500, 1, "长和", "長和", "OLD NAME", {"OLD"}};
    KLTestStockRecord again{"00001", 500, 1, "长和", "長和", "CKH HOLDINGS", {"CKH"}}; // replaces the first
    // A code whose bytes cannot be decoded makes the whole record skipped.
    KLTestStockRecord badCode{"\xFF\xFE", 100, 1, "x", "x", "x", {}};
    // The duplicate 00001 comes after the skipped record and must still replace the first one.
    return {tencent, noChinese, badKeyword, first, badCode, again};
}

TEST(KLStockListBlob, ParsesTablesAndRecords) {
    QString version;
    const auto parsed =
        KLStockList::parseBlob(kl_test_stock_list_blob(kVersion, tables(), records()), &version);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(version, QString::fromStdString(kVersion));

    const auto& spreads = parsed->spreads;
    // Two keys remain because the later table for key 1 replaced the earlier one.
    EXPECT_EQ(spreads.size(), 2);
    EXPECT_EQ(spreads.value("1"), (KLSpreadTable{{1000, 50}}));
    EXPECT_EQ(spreads.value("3"), (KLSpreadTable{{100, 1}}));

    const auto& stocks = parsed->stocks;
    EXPECT_EQ(stocks.size(), 4); // the undecodable code is skipped, 00001 appears once
    const KLStockRef tencent = stocks.value("00700");
    ASSERT_TRUE(tencent);
    EXPECT_EQ(tencent->code(), "00700");
    EXPECT_EQ(tencent->unit(), 100u);
    EXPECT_EQ(tencent->spreadKey(), "1");
    EXPECT_EQ(tencent->simplifiedName(), "腾讯控股");
    EXPECT_EQ(tencent->traditionalName(), "騰訊控股");
    EXPECT_EQ(tencent->englishName(), "TENCENT");
    EXPECT_EQ(tencent->keywords(), (QStringList{"TX", "TXKG"}));

    const KLStockRef hsbc = stocks.value("00005");
    ASSERT_TRUE(hsbc);
    EXPECT_EQ(hsbc->simplifiedName(), "HSBC HOLDINGS");
    EXPECT_EQ(hsbc->traditionalName(), "HSBC HOLDINGS");
    EXPECT_EQ(hsbc->spreadKey(), "3");
    EXPECT_EQ(hsbc->unit(), 400u);

    EXPECT_EQ(stocks.value("00011")->keywords(), (QStringList{"HSB", "HS"}));
    EXPECT_EQ(stocks.value("00001")->englishName(), "CKH HOLDINGS");
    EXPECT_EQ(stocks.value("00001")->keywords(), QStringList{"CKH"});
}

TEST(KLStockListBlob, RefusesEveryTruncation) {
    const QByteArray blob = kl_test_stock_list_blob(kVersion, tables(), records());
    // Every strict prefix is refused and leaves version untouched, so a caller never sees a
    // partial list or a version from a failed parse.
    for (qsizetype n = 0; n < blob.size(); ++n) {
        QString version = "unchanged";
        EXPECT_FALSE(KLStockList::parseBlob(blob.left(n), &version)) << n;
        EXPECT_EQ(version, "unchanged");
    }
    // Trailing bytes beyond the announced records are not part of the list.
    EXPECT_TRUE(KLStockList::parseBlob(blob + QByteArray(3, '\0')));

    // A count far beyond the data is refused without trusting it for allocation.
    QByteArray huge = kl_test_stock_list_blob(kVersion, {}, {});
    // For a blob with no tables or records, the test treats the last four bytes as the record
    // count and replaces them with 0xFFFFFFFF.
    huge.chop(4);
    huge.append("\xff\xff\xff\xff", 4);
    EXPECT_FALSE(KLStockList::parseBlob(huge));
}

TEST(KLStockListBlob, Inflate) {
    const QByteArray blob =
        kl_test_stock_list_blob(kVersion, kl_test_hk_spreads(), kl_test_synthetic_stocks(50));
    const QByteArray compressed = kl_test_compress(blob);
    ASSERT_FALSE(compressed.isEmpty());

    EXPECT_EQ(KLStockList::inflate(compressed, uint32_t(blob.size())), blob);
    // An announced size above the real one: the inflated length counts.
    EXPECT_EQ(KLStockList::inflate(compressed, uint32_t(blob.size()) + 100), blob);
    // Too small a buffer, damaged data, nothing at all.
    EXPECT_FALSE(KLStockList::inflate(compressed, uint32_t(blob.size()) - 1));
    QByteArray damaged = compressed;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    EXPECT_FALSE(KLStockList::inflate(damaged, uint32_t(blob.size())));
    EXPECT_FALSE(KLStockList::inflate(compressed.left(compressed.size() / 2), uint32_t(blob.size())));
    EXPECT_FALSE(KLStockList::inflate(QByteArray(), 10));

    // Absurd announced sizes are refused before any buffer is made.
    EXPECT_FALSE(KLStockList::inflate(compressed, KLStockList::kMaxInflatedSize + 1));
    EXPECT_FALSE(KLStockList::inflate(compressed, UINT32_MAX));
}

class KLStockListCache : public testing::Test {
protected:
    // Creates the documents folder if needed and removes any file from a previous run, so each
    // test starts without a cache file.
    void SetUp() override {
        QDir().mkpath(NSPathEx::docPath());
        path_ = NSPathEx::docPath() + "/stocks_test.dat";
        QFile::remove(path_);
    }
    // Writes bytes straight to the cache path, bypassing writeCache, to plant older or damaged
    // formats.
    void writeRaw(const QByteArray& data) {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }
    QString path_;
};

TEST_F(KLStockListCache, RoundTrip) {
    const auto parsed = KLStockList::parseBlob(
        kl_test_stock_list_blob(kVersion, kl_test_hk_spreads(), kl_test_synthetic_stocks(300)));
    ASSERT_TRUE(parsed);
    const KLStockList& list = *parsed;
    ASSERT_TRUE(KLStockList::writeCache(list, path_));
    const auto back = KLStockList::readCache(path_);
    ASSERT_TRUE(back);

    EXPECT_EQ(back->spreads, list.spreads); // bands keep their order
    ASSERT_EQ(back->stocks.size(), list.stocks.size());
    for (auto it = list.stocks.cbegin(); it != list.stocks.cend(); ++it) {
        const KLStockRef read = back->stocks.value(it.key());
        ASSERT_TRUE(read) << it.key().toStdString();
        // archive() serves as a field-by-field comparison of each stock read back.
        EXPECT_EQ(read->archive(), it.value()->archive()) << it.key().toStdString();
    }

    // The root holds exactly the two entries.
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QCborMap root = QCborValue::fromCbor(file.readAll()).toMap();
    EXPECT_EQ(root.size(), 2);
    // Spread key 1 of the HK table has 10 bands, each stored as a map with price and diff.
    const QCborArray bands = root.value("spreads").toMap().value("1").toArray();
    ASSERT_EQ(bands.size(), 10);
    EXPECT_EQ(bands[0].toMap().value("price").toInteger(), 250);
    EXPECT_EQ(bands[0].toMap().value("diff").toInteger(), 5);
}

TEST_F(KLStockListCache, ReadsTheOlderKeywordText) {
    // Short field names and a single semicolon-separated keyword string, which readCache still
    // splits into a list.
    const QCborMap stock{{"code", "00700"}, {"en", "TENCENT"}, {"zh", "腾讯"},        {"hk", "騰訊"},
                         {"unit", 100},     {"sp", "1"},       {"keyword", "TX;TXKG"}};
    const QCborMap root{{"stocks", QCborMap{{"00700", stock}}},
                        {"spreads", QCborMap{{"1", QCborArray{QCborMap{{"price", 250}, {"diff", 5}}}}}}};
    writeRaw(QCborValue(root).toCbor());

    const auto list = KLStockList::readCache(path_);
    ASSERT_TRUE(list);
    const KLStockRef read = list->stocks.value("00700");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->keywords(), (QStringList{"TX", "TXKG"}));
    EXPECT_EQ(read->unit(), 100u);
    EXPECT_EQ(list->spreads.value("1"), (KLSpreadTable{{250, 5}}));
}

TEST_F(KLStockListCache, UnreadableFilesGiveNothing) {
    EXPECT_FALSE(KLStockList::readCache(path_)); // missing

    const QCborMap band{{"price", 250}, {"diff", 5}};
    // A stock with only its code still reads back, so the damaged forms below fail only for what
    // they break.
    const QCborMap stocks{{"00700", QCborMap{{"code", "00700"}}}};
    const QCborMap good{{"stocks", stocks}, {"spreads", QCborMap{{"1", QCborArray{band}}}}};
    writeRaw(QCborValue(good).toCbor());
    ASSERT_TRUE(KLStockList::readCache(path_)); // the baseline the damaged forms start from

    const QByteArray full = QCborValue(good).toCbor();
    // Each form breaks one thing: a root that is not a map, missing spreads, stocks that are not a
    // map, a stock entry that is text, a band without diff, a negative price, and a price of 2^32.
    const QCborValue bad[] = {
        QCborArray{},
        QCborMap{{"stocks", stocks}},
        QCborMap{{"stocks", QCborArray{}}, {"spreads", QCborMap{}}},
        QCborMap{{"stocks", QCborMap{{"00700", "text"}}}, {"spreads", QCborMap{}}},
        QCborMap{{"stocks", stocks}, {"spreads", QCborMap{{"1", QCborArray{QCborMap{{"price", 250}}}}}}},
        QCborMap{{"stocks", stocks},
                 {"spreads", QCborMap{{"1", QCborArray{QCborMap{{"price", -1}, {"diff", 5}}}}}}},
        QCborMap{{"stocks", stocks},
                 {"spreads", QCborMap{{"1", QCborArray{QCborMap{{"price", 1LL << 32}, {"diff", 5}}}}}}},
    };
    for (const QCborValue& value : bad) {
        writeRaw(value.toCbor());
        EXPECT_FALSE(KLStockList::readCache(path_)) << value.toDiagnosticNotation().toStdString();
    }
    // Every strict prefix of a good file is refused too.
    for (qsizetype n = 0; n < full.size(); ++n) {
        writeRaw(full.left(n));
        EXPECT_FALSE(KLStockList::readCache(path_)) << n;
    }
}

TEST_F(KLStockListCache, WriteFailsWithoutAFolder) {
    KLStockList list;
    // writeCache does not create missing folders.
    EXPECT_FALSE(KLStockList::writeCache(list, NSPathEx::docPath() + "/no/such/folder/stocks.dat"));
    // The two cache paths are stocks.dat and stocks_sandbox.dat, both under the documents folder.
    EXPECT_TRUE(KLStockList::cachePath(true).endsWith("/stocks.dat"));
    EXPECT_TRUE(KLStockList::cachePath(false).endsWith("/stocks_sandbox.dat"));
    EXPECT_TRUE(KLStockList::cachePath(true).startsWith(NSPathEx::docPath()));
}

} // namespace
