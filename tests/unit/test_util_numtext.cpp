/*
 * Checks the number and text routines. The parsers read at most len bytes and stop or fail at
 * non-digits. The n writers fill exactly a given width with zero padding and keep the low digits.
 * The a writers write significant digits up to a cap, keep the high digits and return the count.
 * util_d2sf and sf2d convert doubles, with sf2d truncating the fraction to three digits. The mili
 * pair works in thousandths held as uint32_t. Exact catches reads past len, and Out shows any
 * write past the count.
 */
#include "protocol/util_numtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

// The 8-bit count parameters are part of the contract: a caller's count acts modulo 256.
static_assert(std::is_same_v<decltype(&util_n2u32), uint32_t (*)(const char*, uint8_t)>);
static_assert(std::is_same_v<decltype(&util_n2i64), int64_t (*)(const char*, uint8_t)>);
static_assert(std::is_same_v<decltype(&util_u642n), void (*)(uint64_t, char*, uint8_t)>);
static_assert(std::is_same_v<decltype(&util_i642a), int (*)(int64_t, char*, uint8_t)>);
static_assert(std::is_same_v<decltype(&util_d2sf), double (*)(const char*, uint8_t)>);
// sf2d takes the buffer and the length first and the value last, unlike the other writers, which
// take the value first.
static_assert(std::is_same_v<decltype(&sf2d), int (*)(char*, uint8_t, double)>);

// Text in a heap block of exactly its length, so AddressSanitizer reports any read past len.
class Exact {
public:
    // An empty text still gets one byte, so the block is never zero-sized.
    explicit Exact(std::string_view s) : buf_(new char[s.size() == 0 ? 1 : s.size()]), len_(s.size()) {
        s.copy(buf_.get(), s.size());
    }
    const char* data() const { return buf_.get(); }
    // The length is narrowed to uint8_t, so texts passed here stay under 256 bytes.
    uint8_t len() const { return static_cast<uint8_t>(len_); }

private:
    std::unique_ptr<char[]> buf_;
    size_t len_;
};

// Output buffer pre-filled with '#', to see both what was written and that nothing more was.
struct Out {
    // 40 bytes hold every result these tests expect, the longest being 22 characters, with room to
    // spare.
    char buf[40];
    Out() { std::fill(std::begin(buf), std::end(buf), '#'); }
    std::string first(int n) const { return std::string(buf, static_cast<size_t>(n)); }
    bool untouched_from(int n) const {
        for (int i = n; i < static_cast<int>(sizeof buf); ++i)
            if (buf[i] != '#') return false;
        return true;
    }
};

// Unsigned parsers stop at the first non-digit and treat a leading minus as a non-digit. So "-5"
// gives 0, "12a4" gives 12, and leading zeros are simply dropped.
TEST(UtilNumtextParse, UnsignedStopsAtNonDigitAndLength) {
    struct Case {
        std::string_view text;
        uint32_t expected;
    } cases[] = {
        {"123", 123}, {"12a4", 12}, {"", 0}, {"abc", 0}, {"-5", 0}, {"4294967295", 4294967295u}, {"007", 7},
    };
    for (const auto& c : cases) {
        Exact t(c.text);
        EXPECT_EQ(util_n2u32(t.data(), t.len()), c.expected) << c.text;
        EXPECT_EQ(util_n2u64(t.data(), t.len()), c.expected) << c.text;
    }
    // Only len bytes count, so "12345" with len 2 is 12.
    EXPECT_EQ(util_n2u32("12345", 2), 12u);
    EXPECT_EQ(util_n2u64("18446744073709551615", 20), std::numeric_limits<uint64_t>::max());
}

// 259 passed as uint8_t is 3, so only "123" is read, and in thousandths that becomes 123000.
TEST(UtilNumtextParse, CountActsModulo256) {
    std::string digits(300, '9');
    digits.replace(0, 4, "1234");
    const size_t count = 256 + 3;
    EXPECT_EQ(util_n2u32(digits.data(), static_cast<uint8_t>(count)), 123u);
    EXPECT_EQ(util_n2i64(digits.data(), static_cast<uint8_t>(count)), 123);
    EXPECT_EQ(util_d2u32mili(digits.data(), static_cast<uint8_t>(count)), 123000u);
}

// One optional sign is accepted. A sign alone, a doubled sign or an empty text gives 0, and
// parsing stops at the first later non-digit.
TEST(UtilNumtextParse, SignedHandlesSignsAndExtremes) {
    struct Case {
        std::string_view text;
        int64_t expected;
    } cases[] = {
        {"-123", -123}, {"+45", 45}, {"-", 0}, {"+", 0}, {"--5", 0}, {"", 0}, {"-12x3", -12}, {"-0", 0},
    };
    for (const auto& c : cases) {
        Exact t(c.text);
        EXPECT_EQ(util_n2i32(t.data(), t.len()), c.expected) << c.text;
        EXPECT_EQ(util_n2i64(t.data(), t.len()), c.expected) << c.text;
    }
    // The most negative values parse without signed overflow (UBSan would abort otherwise).
    EXPECT_EQ(util_n2i32("-2147483648", 11), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(util_n2i32("2147483647", 10), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(util_n2i64("-9223372036854775808", 20), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(util_n2i64("9223372036854775807", 19), std::numeric_limits<int64_t>::max());
    // A value beyond the int32_t range still parses in 64 bits.
    EXPECT_EQ(util_n2i64("-5000000000", 11), -5000000000);
}

// Hex digits of either case are read up to the first non-hex character, so "12g4" gives 0x12. With
// len 2, "abcd" reads as 0xab.
TEST(UtilNumtextParse, HexDigitsEitherCase) {
    struct Case {
        std::string_view text;
        uint32_t expected;
    } cases[] = {
        {"1aF", 0x1af}, {"ffffffff", 0xffffffffu}, {"12g4", 0x12}, {"", 0},
        {"xyz", 0},     {"DEADbeef", 0xdeadbeefu},
    };
    for (const auto& c : cases) {
        Exact t(c.text);
        EXPECT_EQ(util_xatoi(t.data(), static_cast<uint32_t>(c.text.size())), c.expected) << c.text;
    }
    EXPECT_EQ(util_xatoi("abcd", 2), 0xabu);
}

// Exactly width characters are written, with zero padding. Digits that do not fit are lost from
// the top, so 12345 in width 3 is "345", and width 0 writes nothing.
TEST(UtilNumtextFixed, UnsignedZeroFillsAndDropsHighDigits) {
    struct Case {
        uint64_t value;
        uint8_t width;
        std::string_view expected;
    } cases[] = {
        {7, 3, "007"}, {12345, 3, "345"}, {0, 1, "0"}, {0, 0, ""}, {4294967295u, 10, "4294967295"},
    };
    for (const auto& c : cases) {
        Out o32, o64;
        util_u322n(static_cast<uint32_t>(c.value), o32.buf, c.width);
        util_u642n(c.value, o64.buf, c.width);
        EXPECT_EQ(o32.first(c.width), c.expected);
        EXPECT_EQ(o64.first(c.width), c.expected);
        EXPECT_TRUE(o32.untouched_from(c.width) && o64.untouched_from(c.width)) << c.expected;
    }
    Out o;
    // The 20-digit maximum in width 22 gets two leading zeros.
    util_u642n(18446744073709551615u, o.buf, 22);
    EXPECT_EQ(o.first(22), "0018446744073709551615");
}

// A negative value spends the first place on the minus and keeps the low digits in the rest. -123
// in width 3 is "-23", and width 1 leaves only "-".
TEST(UtilNumtextFixed, SignedPutsMinusInFirstPlace) {
    struct Case {
        int32_t value;
        uint8_t width;
        std::string_view expected;
    } cases[] = {
        {0, 3, "000"},
        {42, 4, "0042"},
        {-7, 3, "-07"},
        {-123, 3, "-23"},
        {-5, 1, "-"},
        {-5, 0, ""},
        {std::numeric_limits<int32_t>::min(), 11, "-2147483648"},
    };
    for (const auto& c : cases) {
        Out o32, o64;
        util_i322n(c.value, o32.buf, c.width);
        util_i642n(c.value, o64.buf, c.width);
        EXPECT_EQ(o32.first(c.width), c.expected);
        EXPECT_EQ(o64.first(c.width), c.expected);
        EXPECT_TRUE(o32.untouched_from(c.width) && o64.untouched_from(c.width)) << c.expected;
    }
}

TEST(UtilNumtextFixed, Signed64KeepsFullWidthValues) {
    Out a, b;
    util_i642n(std::numeric_limits<int64_t>::min(), a.buf, 20);
    EXPECT_EQ(a.first(20), "-9223372036854775808");
    // -5000000000 in width 12 is the minus followed by eleven zero-padded digits.
    util_i642n(-5000000000, b.buf, 12);
    EXPECT_EQ(b.first(12), "-05000000000");
}

// The cap cuts from the end instead, so 12345 with cap 3 is "123". Zero still writes "0" when the
// cap allows one character.
TEST(UtilNumtextLeft, UnsignedWritesSignificantDigits) {
    struct Case {
        uint64_t value;
        uint8_t cap;
        std::string_view expected;
    } cases[] = {
        {0, 10, "0"},         {0, 0, ""},        {7, 1, "7"},
        {12345, 10, "12345"}, {12345, 3, "123"}, {4294967295u, 20, "4294967295"},
    };
    for (const auto& c : cases) {
        Out o32, o64;
        int n32 = util_u322a(static_cast<uint32_t>(c.value), o32.buf, c.cap);
        int n64 = util_u642a(c.value, o64.buf, c.cap);
        ASSERT_EQ(n32, static_cast<int>(c.expected.size())) << c.expected;
        ASSERT_EQ(n64, n32) << c.expected;
        EXPECT_EQ(o32.first(n32), c.expected);
        EXPECT_EQ(o64.first(n64), c.expected);
        EXPECT_TRUE(o32.untouched_from(n32) && o64.untouched_from(n64)) << c.expected;
    }
    Out o;
    ASSERT_EQ(util_u642a(std::numeric_limits<uint64_t>::max(), o.buf, 30), 20);
    EXPECT_EQ(o.first(20), "18446744073709551615");
}

// The minus counts towards the cap: -12345 with cap 3 is "-12", and cap 1 writes only "-".
TEST(UtilNumtextLeft, SignedCountsTheMinus) {
    struct Case {
        int64_t value;
        uint8_t cap;
        std::string_view expected;
    } cases[] = {
        {0, 5, "0"},  {-45, 10, "-45"}, {-12345, 3, "-12"},
        {-9, 1, "-"}, {-9, 0, ""},      {std::numeric_limits<int32_t>::min(), 20, "-2147483648"},
    };
    for (const auto& c : cases) {
        Out o32, o64;
        int n32 = util_i322a(static_cast<int32_t>(c.value), o32.buf, c.cap);
        int n64 = util_i642a(c.value, o64.buf, c.cap);
        ASSERT_EQ(n32, static_cast<int>(c.expected.size())) << c.expected;
        ASSERT_EQ(n64, n32) << c.expected;
        EXPECT_EQ(o32.first(n32), c.expected);
        EXPECT_EQ(o64.first(n64), c.expected);
        EXPECT_TRUE(o32.untouched_from(n32) && o64.untouched_from(n64)) << c.expected;
    }
    Out a, b;
    // The int64_t minimum takes 20 characters: its minus and 19 digits.
    ASSERT_EQ(util_i642a(std::numeric_limits<int64_t>::min(), a.buf, 30), 20);
    EXPECT_EQ(a.first(20), "-9223372036854775808");
    ASSERT_EQ(util_i642a(-5000000000, b.buf, 30), 11);
    EXPECT_EQ(b.first(11), "-5000000000");
}

// The fraction is scaled by single-precision powers of ten, so results are computed the same way here.
double scaled(double whole, double frac, float pow10) {
    return whole + frac * static_cast<double>(pow10);
}

// Unlike the integer parsers, a stray character anywhere makes the whole result 0, as in "12a" and
// "1.2x". Digits after the point are optional, as "12." shows, and a point with no whole part, as
// in ".5", reads the whole part as 0.
TEST(UtilNumtextD2sf, ParsesSignWholeAndFraction) {
    struct Case {
        std::string_view text;
        double expected;
    } cases[] = {
        {"123", 123.0},
        {"-7", -7.0},
        {"+7", 7.0},
        {"2.3", scaled(2, 3, 0.1f)},
        {"-12.25", -scaled(12, 25, 0.01f)},
        {".5", scaled(0, 5, 0.1f)},
        {"12.", 12.0},
        {"0.0000000000000001", scaled(0, 1, 1e-16f)},
        // Only the first 16 fraction digits count.
        {"1.12345678901234567", scaled(1, 1234567890123456.0, 1e-16f)},
        {"", 0.0},
        {"12a", 0.0},
        {"a1", 0.0},
        {"--1", 0.0},
        {"1.2x", 0.0},
    };
    for (const auto& c : cases) {
        Exact t(c.text);
        EXPECT_EQ(util_d2sf(t.data(), t.len()), c.expected) << c.text;
    }
    // The float table is visible in the result: "2.3" is not the double nearest 2.3.
    EXPECT_NE(util_d2sf("2.3", 3), 2.3);
}

// The fraction is cut after three digits, not rounded, so 1.2345 is "1.234" and 0.9999 is "0.999".
// Trailing zeros are dropped, and a whole number ends in a bare point, as in "12." and "0.".
TEST(UtilNumtextSf2d, FormatsTruncatedFraction) {
    struct Case {
        double value;
        std::string_view expected;
    } cases[] = {
        {12.0, "12."},         {1.5, "1.5"},
        {0.125, "0.125"},      {-3.75, "-3.75"},
        {-0.5, "-0.5"},        {0.0, "0."},
        {1.2345, "1.234"},     {0.9999, "0.999"},
        {100.0625, "100.062"}, {1e18, "1000000000000000000."},
    };
    for (const auto& c : cases) {
        Out o;
        // sf2d returns the number of characters it wrote.
        int n = sf2d(o.buf, 30, c.value);
        ASSERT_EQ(n, static_cast<int>(c.expected.size())) << c.expected;
        EXPECT_EQ(o.first(n), c.expected);
        EXPECT_TRUE(o.untouched_from(n)) << c.expected;
    }
}

// The length limits output from the front: -123.5 in 3 characters is "-12", and length 0 writes
// nothing.
TEST(UtilNumtextSf2d, NeverWritesMoreThanLen) {
    Out o;
    EXPECT_EQ(sf2d(o.buf, 3, -123.5), 3);
    EXPECT_EQ(o.first(3), "-12");
    EXPECT_TRUE(o.untouched_from(3));
    Out none;
    EXPECT_EQ(sf2d(none.buf, 0, 1.5), 0);
    EXPECT_TRUE(none.untouched_from(0));
}

// NaN, the infinities and magnitudes of 1e19 and above return 0 and leave the buffer untouched,
// while 1e18 is still formatted.
TEST(UtilNumtextSf2d, RejectsNonFiniteAndHugeValues) {
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e19, -1e19, 1e300}) {
        Out o;
        EXPECT_EQ(sf2d(o.buf, 30, v), 0) << v;
        EXPECT_TRUE(o.untouched_from(0)) << v;
    }
}

// Fraction digits beyond the third are dropped, so "12.3456" is 12345. A stray character ends the
// parse instead of zeroing the result, so "3.1x9" gives 3100. The largest value, 4294967.295,
// fills uint32_t exactly.
TEST(UtilNumtextMili, ParsesThousandths) {
    struct Case {
        std::string_view text;
        uint32_t expected;
    } cases[] = {
        {"1.5", 1500},      {"12.345", 12345},
        {"12.3456", 12345}, {"7", 7000},
        {".25", 250},       {"3.1x9", 3100},
        {"0.005", 5},       {"", 0},
        {"abc", 0},         {"4294967.295", 4294967295u},
    };
    for (const auto& c : cases) {
        Exact t(c.text);
        EXPECT_EQ(util_d2u32mili(t.data(), t.len()), c.expected) << c.text;
    }
    // With len 4 only "12.3" is read, giving 12300.
    EXPECT_EQ(util_d2u32mili("12.345", 4), 12300u);
}

// Three fraction digits are always written except for zero, which is "0.". The cap cuts from the
// end, so 12345 with cap 4 is "12.3".
TEST(UtilNumtextMili, FormatsThreeFractionDigits) {
    struct Case {
        uint32_t value;
        uint8_t cap;
        std::string_view expected;
    } cases[] = {
        {12345, 20, "12.345"},
        {5, 20, "0.005"},
        {0, 20, "0."},
        {1000, 20, "1.000"},
        {4294967295u, 20, "4294967.295"},
        {12345, 4, "12.3"},
        {0, 1, "0"},
        {12345, 0, ""},
    };
    for (const auto& c : cases) {
        Out o;
        int n = util_u32mili2d(c.value, o.buf, c.cap);
        ASSERT_EQ(n, static_cast<int>(c.expected.size())) << c.expected;
        EXPECT_EQ(o.first(n), c.expected);
        EXPECT_TRUE(o.untouched_from(n)) << c.expected;
    }
}

// Formatting each value and parsing it back returns it unchanged, including the uint32_t maximum.
TEST(UtilNumtextMili, RoundTripsThroughText) {
    for (uint32_t v : {1u, 999u, 1000u, 1001u, 98765u, 4294967295u}) {
        char buf[20];
        int n = util_u32mili2d(v, buf, sizeof buf);
        EXPECT_EQ(util_d2u32mili(buf, static_cast<uint8_t>(n)), v);
    }
}

} // namespace
