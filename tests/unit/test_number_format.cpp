/*
 * Checks the program's fixed number texts: grouped decimals rounded half to even at three places,
 * signed texts with a sign and two to three decimals, counts abbreviated K/M/B/T/E with one
 * decimal, prices stored in thousandths shown for display and for editing, and bytes as hex or
 * base64. The texts do not change with the default locale.
 */
#include "support/KLNumberFormat.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(KLNumberFormat, KvStringGroupsAndRoundsHalfToEven) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234567, "1,234,567"},
        {0.5, "0.5"},
        {2.0, "2"},
        {1234.5678, "1,234.568"},
        {-1234.5, "-1,234.5"},
        {999.9995, "1,000"},
        {0.0005, "0"},
        {0.0015, "0.002"},
        {0.0025, "0.002"},
        {0.00251, "0.003"},
        {123456.1, "123,456.1"},
        {100, "100"},
        {1000, "1,000"},
        {0.07, "0.07"},
        {1e21, "1,000,000,000,000,000,000,000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvString(c.value), c.text) << c.value;
}

TEST(KLNumberFormat, IntegersFormatExactly) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. The exact text shows that the
    // integer overloads do not pass through double, and the extremes of int64 and uint64 print in
    // full.
    EXPECT_EQ(kvString(int64_t(9007199254740993)), "9,007,199,254,740,993");
    EXPECT_EQ(kvString(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808");
    EXPECT_EQ(kvString(std::numeric_limits<uint64_t>::max()), "18,446,744,073,709,551,615");
    EXPECT_EQ(kvString(-5), "-5");
    EXPECT_EQ(kvString(999), "999");
    // The signed form adds + to zero and to positive values and always shows two decimals, for
    // integer types too.
    EXPECT_EQ(kvSignedString(7), "+7.00");
    EXPECT_EQ(kvSignedString(int64_t(-1234)), "-1,234.00");
    EXPECT_EQ(kvSignedString(uint32_t(0)), "+0.00");
}

// Two decimals at least and three at most: −0.257 keeps three, and 0.1234 rounds to 0.123.
TEST(KLNumberFormat, KvSignedStringHasTwoDecimalsAndSign) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "+1.50"},        {-0.257, "-0.257"}, {0, "+0.00"},
        {1234.5, "+1,234.50"}, {-2, "-2.00"},      {0.1234, "+0.123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvSignedString(c.value), c.text) << c.value;
}

// One decimal, and a larger unit is used only once the value rounds past the step: 999999 is
// 999.999K, shown as 1000.0K and not 1.0M. The uint64 maximum, about 1.8447e19, gives 18.4E.
TEST(KLNumberFormat, KvKMBString) {
    const struct {
        uint64_t count;
        const char* text;
    } cases[] = {
        {0, "0.0"},
        {999, "999.0"},
        {1000, "1.0K"},
        {1500, "1.5K"},
        {999999, "1000.0K"},
        {1000000, "1.0M"},
        {999999999, "1000.0M"},
        {2500000000, "2.5B"},
        {1234567890123, "1.2T"},
        {std::numeric_limits<uint64_t>::max(), "18.4E"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvKMBString(c.count), c.text) << c.count;
}

// Prices are integers in thousandths, so 3250 is 3.25. Display keeps at least two decimals
// ("3.00"), while the edit text drops trailing zeros ("3").
TEST(KLNumberFormat, PriceTexts) {
    const struct {
        int64_t price;
        const char* display;
        const char* edit;
    } cases[] = {
        {0, "0.00", "0"},
        {5, "0.005", "0.005"},
        {1010, "1.01", "1.01"},
        {3250, "3.25", "3.25"},
        {3255, "3.255", "3.255"},
        {3000, "3.00", "3"},
        {100, "0.10", "0.1"},
        {123456780, "123456.78", "123456.781"}, // 123456.78 in single precision is 123456.78125
        {1234567, "1234.567", "1234.567"},
        {-3250, "-3.25", "-3.25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kvPriceDisplayString(c.price), c.display) << c.price;
        EXPECT_EQ(kvPriceEditString(c.price), c.edit) << c.price;
    }
}

// The texts are the program's own, whatever the user's locale.
TEST(KLNumberFormat, IndependentOfLocale) {
    // The default locale is saved and restored, so the German default does not leak into later
    // tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(kvString(1234.5), "1,234.5");
    EXPECT_EQ(kvSignedString(-1234.5), "-1,234.50");
    EXPECT_EQ(kvPriceDisplayString(3255), "3.255");
    EXPECT_EQ(kvKMBString(1500), "1.5K");
    QLocale::setDefault(saved);
}

TEST(KLNumberFormat, BytesAsText) {
    const uint8_t bytes[] = {0x00, 0xab, 0x10, 0xff};
    // Two lowercase hex digits per byte; a length of 0 gives an empty text even with data present.
    EXPECT_EQ(hexStringWithData(bytes, 4), "00ab10ff");
    EXPECT_EQ(hexStringWithData(bytes, 0), "");

    const auto b64 = [](const char* s, int n) {
        return base64StringWithData(reinterpret_cast<const uint8_t*>(s), n);
    };
    EXPECT_EQ(b64("abc", 3), "YWJj");
    // Standard base64 with = padding: 2 bytes give one =, 1 byte gives two, and 4 bytes spill into
    // a padded second group.
    EXPECT_EQ(b64("ab", 2), "YWI=");
    EXPECT_EQ(b64("a", 1), "YQ==");
    EXPECT_EQ(b64("abcd", 4), "YWJjZA==");
    EXPECT_EQ(b64("abc", 0), "");
}

} // namespace
