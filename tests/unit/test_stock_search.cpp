/*
 * Tests stock search: KLStock::matchedStockWithPattern over the list published in KLDataCenter,
 * and KLStockSearch::match over a given list, checked against a plain scan. An all-digit pattern
 * matches codes that start or end with it and returns them in code order. Any other pattern is
 * upper-cased and matched at the start or end of each keyword and of the three names, with each
 * stock listed once. Patterns are trimmed, and an empty one matches nothing.
 */
#include "fixtures/stock_list_blob.h"
#include "model/KLStock.h"
#include "model/KLStockList.h"
#include "model/KLStockSearch.h"
#include "service/KLDataCenter.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

KLStockRef stock(const QString& code, const QString& en, const QString& zh = {}, const QString& hk = {},
                 const QStringList& keywords = {}) {
    auto s = std::make_shared<KLStock>();
    s->setCode(code);
    s->setEnglishName(en);
    // Names missing from the arguments repeat the English one, so such a stock matches a pattern
    // through all three names.
    s->setSimplifiedName(zh.isEmpty() ? en : zh);
    s->setTraditionalName(hk.isEmpty() ? en : hk);
    s->setKeywords(keywords);
    return s;
}

void publish(const QList<KLStockRef>& stocks) {
    auto list = std::make_shared<KLStockList>();
    for (const auto& s : stocks)
        list->stocks.insert(s->code(), s);
    KLDataCenter::defaultCenter()->setStockList(list);
}

QStringList codes(const QList<KLStockRef>& stocks) {
    QStringList out;
    for (const auto& s : stocks)
        out << s->code();
    return out;
}

QStringList sortedCodes(const QList<KLStockRef>& stocks) {
    QStringList out = codes(stocks);
    out.sort();
    return out;
}

class KLStockSearchTest : public testing::Test {
protected:
    void SetUp() override {
        // 07000 and 00070 hold 700 or 70 only in the middle. 01700 has a lower-case keyword that
        // upper-cased patterns never reach.
        publish({
            stock("00700", "TENCENT", "腾讯控股", "騰訊控股", {"TX", "TXKG"}),
            stock("07000", "SEVEN THOUSAND"),
            stock("70001", "SEVENTY"),
            stock("12700", "ENDS IN SEVEN"),
            stock("00070", "NOT A MATCH"),
            stock("01700", "CENT", {}, {}, {"tx"}),
            stock("00005", "HSBC HOLDINGS", "汇丰控股", "滙豐控股", {"HSBC", "HSBCHOLD"}),
            stock("00011", "HANG SENG BANK", "恒生银行", "恆生銀行", {"BANKHS"}),
        });
    }
};

TEST_F(KLStockSearchTest, DigitsMatchCodeStartOrEndSortedByCode) {
    // 07000 holds 700 only inside its code.
    EXPECT_EQ(codes(KLStock::matchedStockWithPattern("700")),
              (QStringList{"00700", "01700", "12700", "70001"}));
    EXPECT_EQ(codes(KLStock::matchedStockWithPattern(" \t700\n")),
              codes(KLStock::matchedStockWithPattern("700")));
    EXPECT_EQ(codes(KLStock::matchedStockWithPattern("00005")), QStringList{"00005"});
    // Every code starting or ending with 00, sorted as text; 70001 does neither.
    EXPECT_EQ(codes(KLStock::matchedStockWithPattern("00")),
              (QStringList{"00005", "00011", "00070", "00700", "01700", "07000", "12700"}));
    EXPECT_TRUE(KLStock::matchedStockWithPattern("99").isEmpty());
}

TEST_F(KLStockSearchTest, EmptyPatternGivesNothing) {
    EXPECT_TRUE(KLStock::matchedStockWithPattern("").isEmpty());
    EXPECT_TRUE(KLStock::matchedStockWithPattern(" \r\n\t").isEmpty());
}

TEST_F(KLStockSearchTest, LettersMatchNamesAndKeywordsUpperCased) {
    const struct {
        const char* pattern;
        QStringList codes;
    } cases[] = {
        {"tenc", {"00700"}},          // upper-cased, start of the English name
        {"CENT", {"00700", "01700"}}, // end of a name, and a whole name
        {"tx", {"00700"}},            // "TX" matches; the lower-case keyword does not
        {"hsbc", {"00005"}},          // two keywords and a name match: listed once
        {"BANK", {"00011"}},          // end of a name and start of a keyword
        {"腾讯", {"00700"}},          // simplified name
        {"銀行", {"00011"}},          // end of the traditional name
        {"控股", {"00005", "00700"}},
        {"SEVEN", {"07000", "12700", "70001"}},
        {"ENCEN", {}}, // inside a name only
        {"hold", {"00005"}},
    };
    // Sorted here, as letter results are not checked for order.
    for (const auto& c : cases)
        EXPECT_EQ(sortedCodes(KLStock::matchedStockWithPattern(QString::fromUtf8(c.pattern))), c.codes)
            << c.pattern;
}

// Search reads whichever list is published at call time. With none published it finds nothing.
TEST_F(KLStockSearchTest, FollowsTheNewlyPublishedList) {
    EXPECT_EQ(codes(KLStock::matchedStockWithPattern("TENCENT")), QStringList{"00700"});
    publish({stock("00700", "TENCENT HOLDINGS"), stock("09988", "ALIBABA")});
    EXPECT_EQ(codes(KLStock::matchedStockWithPattern("TENCENT")), QStringList{"00700"});
    EXPECT_EQ(codes(KLStock::matchedStockWithPattern("ALI")), QStringList{"09988"});
    EXPECT_TRUE(KLStock::matchedStockWithPattern("HSBC").isEmpty());
    KLDataCenter::defaultCenter()->setStockList(nullptr);
    EXPECT_TRUE(KLStock::matchedStockWithPattern("ALI").isEmpty());
}

// The indexed search agrees with a plain scan of every stock over a larger list.
TEST(KLStockSearch, AgreesWithAPlainScan) {
    // 3000 synthetic stocks, under version "v" with no spread tables, parsed from the same blob
    // format as a download.
    const auto parsed =
        KLStockList::parseBlob(kl_test_stock_list_blob("v", {}, kl_test_synthetic_stocks(3000)));
    ASSERT_TRUE(parsed);
    const KLStockListRef list = std::make_shared<const KLStockList>(*parsed);

    // The reference rule: trim, then all digits means code start or end; otherwise the upper-cased
    // pattern at the start or end of each keyword and name.
    const auto scan = [&](const QString& raw) {
        const QString p = raw.trimmed();
        QStringList out;
        const bool digits = std::all_of(p.begin(), p.end(), [](QChar c) { return c.isDigit(); });
        const QString u = p.toUpper();
        for (const KLStockRef& s : list->stocks) {
            bool hit = false;
            if (digits) {
                hit = s->code().startsWith(p) || s->code().endsWith(p);
            } else {
                QStringList texts = s->keywords();
                texts << s->englishName() << s->simplifiedName() << s->traditionalName();
                for (const QString& t : texts)
                    hit = hit || t.startsWith(u) || t.endsWith(u);
            }
            if (hit) out << s->code();
        }
        out.sort();
        return out;
    };

    const char* const patterns[] = {"1",    "12", "123", "0001", "2999", "3000",       "9",
                                    "C",    "ch", "GAS", "S",    "BANK", "CHL",        "中国",
                                    "集團", "港", "CG1", "HK",   "a b",  "POWER GROUP"};
    for (const char* pattern : patterns) {
        const QString p = QString::fromUtf8(pattern);
        const QList<KLStockRef> found = KLStockSearch::match(list, p);
        const QStringList foundCodes = codes(found);
        // No stock appears twice.
        EXPECT_EQ(QSet<QString>(foundCodes.begin(), foundCodes.end()).size(), found.size()) << pattern;
        EXPECT_EQ(sortedCodes(found), scan(p)) << pattern;
    }
    // Digit results already come back in the sorted order the scan produces.
    EXPECT_EQ(codes(KLStockSearch::match(list, "12")), scan("12")); // digit results in code order
}

} // namespace
