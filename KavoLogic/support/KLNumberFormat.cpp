/*
 * Turns numbers into display text. formatDouble writes a double as its shortest round-trip decimal
 * digits, splits them into integer and fraction strings and rounds half to even at the style's
 * maximum fraction length; assemble then trims or pads the fraction and adds the sign and, when
 * the style asks, thousands commas. The Style constants pick those choices for plain, signed,
 * K/M/B and edit texts, and integers skip the rounding. Prices are integers in thousandths.
 */
#include "support/KLNumberFormat.h"

#include "protocol/kv_base64.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

struct Style {
    int minFraction;
    int maxFraction;
    bool grouping;
    bool plusSign; // "+" before values that are not negative
};

constexpr Style kPlainStyle{0, 3, true, false};
constexpr Style kSignedStyle{2, 3, true, true};
constexpr Style kKMBStyle{1, 1, false, false};
constexpr Style kEditStyle{0, 3, false, false};

// Adds 1 to the last digit of digits, carrying; returns true when a digit must be put in front.
bool incrementDigits(std::string& digits) {
    // For example "199" becomes "200" and the call returns false, while "99" becomes "00" and
    // returns true.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

// Sign, grouped integer digits and the fraction cut to the style's bounds (already rounded).
QString assemble(bool negative, std::string integer, std::string fraction, const Style& style) {
    // Fraction zeros are trimmed down to minFraction, then padded up to it: the signed style turns
    // "500" into "50" and "" into "00".
    while (int(fraction.size()) > style.minFraction && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    while (int(fraction.size()) < style.minFraction)
        fraction.push_back('0');
    std::string out;
    if (negative)
        out.push_back('-');
    else if (style.plusSign)
        out.push_back('+');
    const size_t n = integer.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes before each digit with a multiple of three digits after it: "1234567" gets
        // commas before positions 1 and 4, giving "1,234,567".
        if (style.grouping && i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(integer[i]);
    }
    if (!fraction.empty()) {
        out.push_back('.');
        out += fraction;
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString formatDouble(double value, const Style& style) {
    const bool negative = std::signbit(value);
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return QString::fromUtf8(negative ? "-∞" : (style.plusSign ? "+∞" : "∞"));
    const double magnitude = std::fabs(value);

    // The shortest decimal digits that read back as this double, and the power of ten of the first.
    std::string digits = "0";
    int exponent = 0;
    if (magnitude != 0) {
        char buf[64];
        // Scientific form without a precision is the shortest that reads back exactly: 1234.5
        // gives "1.2345e+03", so digits "12345" and exponent 3.
        const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
        const std::string text(buf, res.ptr);
        const size_t e = text.find('e');
        digits.clear();
        for (size_t i = 0; i < e; ++i)
            if (text[i] != '.') digits.push_back(text[i]);
        exponent = std::stoi(text.substr(e + 1));
    }

    std::string integer, fraction;
    const long point = long(exponent) + 1; // digits before the decimal point
    // With point -1, as for 0.0125 ("1.25e-02"), one zero goes before the digits: integer "0",
    // fraction "0125".
    if (point <= 0) {
        integer = "0";
        fraction = std::string(size_t(-point), '0') + digits;
    } else if (size_t(point) >= digits.size()) {
        integer = digits + std::string(size_t(point) - digits.size(), '0');
    } else {
        integer = digits.substr(0, size_t(point));
        fraction = digits.substr(size_t(point));
    }

    // Half to even at maxFraction digits.
    if (int(fraction.size()) > style.maxFraction) {
        const std::string rest = fraction.substr(size_t(style.maxFraction));
        fraction.resize(size_t(style.maxFraction));
        bool up = rest[0] > '5';
        // An exact half rounds to even, so 0.0125 at three places keeps "012" because 2 is even;
        // any nonzero digit after the 5 rounds up.
        if (rest[0] == '5') {
            const bool beyondHalf = rest.find_first_not_of('0', 1) != std::string::npos;
            const char last = fraction.empty() ? integer.back() : fraction.back();
            up = beyondHalf || (last - '0') % 2 == 1;
        }
        // A carry through every place ripples into the integer: 9.9996 rounds to fraction "000"
        // and integer "10", printed "10".
        if (up && incrementDigits(fraction) && incrementDigits(integer)) integer.insert(integer.begin(), '1');
    }
    return assemble(negative, std::move(integer), std::move(fraction), style);
}

uint64_t magnitudeOf(int64_t v) {
    // Negating in unsigned arithmetic also covers INT64_MIN, giving 9223372036854775808.
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

QString formatInteger(bool negative, uint64_t magnitude, const Style& style) {
    return assemble(negative, std::to_string(magnitude), std::string(), style);
}

} // namespace

QString kvString(double value) {
    return formatDouble(value, kPlainStyle);
}
QString kvStringInteger(int64_t value) {
    return formatInteger(value < 0, magnitudeOf(value), kPlainStyle);
}
QString kvStringInteger(uint64_t value) {
    return formatInteger(false, value, kPlainStyle);
}

QString kvSignedString(double value) {
    return formatDouble(value, kSignedStyle);
}
QString kvSignedStringInteger(int64_t value) {
    return formatInteger(value < 0, magnitudeOf(value), kSignedStyle);
}
QString kvSignedStringInteger(uint64_t value) {
    return formatInteger(false, value, kSignedStyle);
}

QString kvKMBString(uint64_t count) {
    static const char* const units[] = {"", "K", "M", "B", "T", "P", "E", "Z", "Y"};
    uint64_t n = count;
    double d = static_cast<double>(count);
    int i = 0;
    // Each pass divides by 1000 and moves up one unit: 1500000 takes two passes, ending at d 1.5
    // and "M" for "1.5M", while 999 stays "999.0".
    if (n >= 1000) {
        for (;;) {
            ++i;
            d /= 1000;
            if (n <= 999999) break;
            n /= 1000;
        }
    }
    // d is narrowed to float and back first, so the digits rounded are those of the nearest float.
    return formatDouble(static_cast<double>(static_cast<float>(d)), kKMBStyle) + QLatin1String(units[i]);
}

QString kvPriceDisplayString(int64_t price) {
    const uint64_t v = magnitudeOf(price);
    const uint64_t q = v / 1000, r = v % 1000;
    // The fraction is printed from r / 1000 in single precision, less its leading "0.".
    const float f = static_cast<float>(r) / 1000.0f;
    char buf[32];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, double(f), std::chars_format::fixed, v % 10 == 0 ? 2 : 3);
    const QString text =
        QString::number(q) + QLatin1Char('.') + QString::fromLatin1(buf + 2, qsizetype(res.ptr - buf - 2));
    return price < 0 ? QLatin1Char('-') + text : text;
}

QString kvPriceEditString(int64_t price) {
    // 1234500 thousandths gives "1234.5", with no grouping and at most three decimals.
    return formatDouble(static_cast<double>(static_cast<float>(price) / 1000.0f), kEditStyle);
}

QString hexStringWithData(const uint8_t* data, int length) {
    static const char digits[] = "0123456789abcdef";
    if (!data || length <= 0) return QString();
    QString out(qsizetype(length) * 2, Qt::Uninitialized);
    QChar* p = out.data();
    // High nibble first, in lower case: bytes 0x0a 0xff give "0aff".
    for (int i = 0; i < length; ++i) {
        *p++ = QLatin1Char(digits[data[i] >> 4]);
        *p++ = QLatin1Char(digits[data[i] & 0x0f]);
    }
    return out;
}

QString base64StringWithData(const uint8_t* data, int length) {
    // Null data or a length of 0 or less yields an empty string, as in hexStringWithData.
    if (!data || length <= 0) return QString();
    const std::string text = kv_base64_encode(data, size_t(length));
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
