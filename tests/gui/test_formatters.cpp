// Value texts of the trading screens and the colours of rises and falls.
#include "model/KLStock.h"
#include "model/KLStockList.h"
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVTheme.h"

#include <gtest/gtest.h>

#include <climits>

// Expected prices are counted in thousandths, so "2.3" must give exactly 2300 and "0.001" gives 1.
// Digits past the third decimal are dropped, so "1.2345" gives 1234. Signs, exponents, a second
// point, a lone point, empty text or anything above INT32_MAX give no price.
TEST(Formatters, TypedPricesAreReadFromTheirDigitsExactly) {
    const struct {
        const char* text;
        // An empty optional means the text is rejected, not read as zero.
        std::optional<int32_t> price;
    } cases[] = {
        {"2.3", 2300}, // single precision would give 2299
        {"0.5", 500},
        {".5", 500},
        {"12.", 12000},
        {" 3 ", 3000},
        {"1.2345", 1234},
        {"0.001", 1},
        {"2147483.647", INT32_MAX},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"2147483.648", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvPriceFromText(QString::fromLatin1(c.text)), c.price) << c.text;
}

// A trailing 手 or L, in either case and with spaces around, counts board lots and is multiplied by
// the lot size, so "3L" with a lot of 100 gives 300. A bare number counts shares. A fraction, a
// sign, a doubled or lone suffix, a lot size of zero, or any overflow gives nothing.
TEST(Formatters, TypedQuantitiesCountSharesOrBoardLots) {
    const struct {
        const char* text;
        uint64_t lot;
        // "0手" is a valid zero, unlike empty text, which gives no quantity.
        std::optional<uint64_t> shares;
    } cases[] = {
        {"1500", 500, 1500},
        {"3手", 500, 1500},
        {"3L", 100, 300},
        {" 3 l ", 2000, 6000},
        {"0手", 500, 0},
        {"3手", 0, std::nullopt}, // no stock yet: a lot count means nothing
        {"手", 500, std::nullopt},
        {"L", 500, std::nullopt},
        {"3.5手", 500, std::nullopt},
        {"-3L", 500, std::nullopt},
        {"3手手", 500, std::nullopt},
        {"", 500, std::nullopt},
        {"18446744073709551615", 500, UINT64_MAX},
        {"18446744073709551616", 500, std::nullopt},
        {"9223372036854775808L", 2, std::nullopt}, // the product overflows
    };
    // Streaming the text into the failure message names the case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(kvQuantityFromText(QString::fromUtf8(c.text), c.lot), c.shares) << c.text;
}

// Prices are printed from thousandths with three decimals, so 3250 is "3.250". Changes and
// percentages carry an explicit sign, quantities get thousands separators, and the short form
// scales, so 2500000 is "2.5M".
TEST(Formatters, PricesChangesAndPercentagesHaveThreeDecimals) {
    EXPECT_EQ(kvPriceText(3250), QStringLiteral("3.250"));
    EXPECT_EQ(kvPriceText(0), QStringLiteral("0.000"));
    EXPECT_EQ(kvPriceText(-120), QStringLiteral("-0.120"));
    EXPECT_EQ(kvPriceText(1234567), QStringLiteral("1234.567"));
    EXPECT_EQ(kvPriceChangeText(50), QStringLiteral("+0.050"));
    EXPECT_EQ(kvPriceChangeText(-1500), QStringLiteral("-1.500"));
    EXPECT_EQ(kvPricePercentText(1.5), QStringLiteral("+1.500%"));
    EXPECT_EQ(kvPricePercentText(-0.25), QStringLiteral("-0.250%"));
    EXPECT_EQ(kvQuantityText(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(kvShortQuantityText(2500000), QStringLiteral("2.5M"));
}

TEST(Theme, TheConventionDecidesRiseAndFallColoursAndZeroStaysNeutral) {
    auto user = std::make_shared<KLUser>();
    user->setIdentifier(QStringLiteral("80000001"));
    KLDataCenter::defaultCenter()->setUser(user); // settings are kept per user
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    const QColor red = QColor::fromRgbF(0.73f, 0.03f, 0.0f);
    const QColor green = QColor::fromRgbF(0.29f, 0.51f, 0.17f);
    const QColor lightGreen = QColor::fromRgbF(0.85f, 0.91f, 0.79f);
    // For each convention the test writes the setting and posts the change notice, then reads the
    // colours. With red for rises, a positive value is red, a negative one green, and the light
    // green background goes to falls. Zero stays black on transparent either way.
    for (bool redIncrease : {true, false}) {
        SCOPED_TRACE(redIncrease);
        defaults.setBool(redIncrease, 2002);
        KLNotificationCenter::defaultCenter().post(kKLNotifyRedIncreaseChange);
        EXPECT_EQ(KVTheme::textColorForValue(5), redIncrease ? red : green);
        EXPECT_EQ(KVTheme::textColorForValue(-5), redIncrease ? green : red);
        EXPECT_EQ(KVTheme::backgroundColorForValue(-1) == lightGreen, redIncrease);
        EXPECT_EQ(KVTheme::backgroundColorForValue(1) == lightGreen, !redIncrease);
        EXPECT_EQ(KVTheme::textColorForValue(0), QColor(Qt::black));
        EXPECT_EQ(KVTheme::backgroundColorForValue(0), QColor(Qt::transparent));
    }
}

TEST(Formatters, StockNamesComeFromTheStockListInTheDisplayLanguage) {
    auto listed = std::make_shared<KLStock>();
    listed->setCode(QStringLiteral("00005"));
    listed->setEnglishName(QStringLiteral("HSBC Holdings"));
    auto list = std::make_shared<KLStockList>();
    list->stocks.insert(listed->code(), listed);
    // The listed stock goes into the data center's list, and the display language is set to
    // English, before any name is asked for.
    KLDataCenter::defaultCenter()->setStockList(list);
    KLStock::setDisplayLanguage(KLStock::DisplayEnglish);

    // A broker's record names the stock in one language only; the list's name wins.
    KLStock record;
    record.setCode(QStringLiteral("00005"));
    record.setName(QStringLiteral("滙豐控股"));
    // Code 00005 is in the list with an English name, so the record's own name is passed over.
    EXPECT_EQ(kvStockName(record), QStringLiteral("HSBC Holdings"));
    // Code 99999 is not in the list, so the record's own name is kept.
    KLStock unlisted;
    unlisted.setCode(QStringLiteral("99999"));
    unlisted.setName(QStringLiteral("某股"));
    EXPECT_EQ(kvStockName(unlisted), QStringLiteral("某股"));
}
