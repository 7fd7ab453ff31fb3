/*
 * Turns typed order numbers into integers without floating point. parsePrice splits at the first
 * point, checks both halves with allDigits, and builds thousandths as whole units times 1000 plus
 * each decimal times 100, 10 and 1. parsePositive accepts digit strings that fit in 64 bits and
 * are not zero.
 */
#include "CliPrice.h"

#include <limits>

namespace cli {

namespace {

bool allDigits(QStringView text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

std::optional<int32_t> parsePrice(const QString& text) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QStringView whole = point < 0 ? QStringView(text) : QStringView(text).left(point);
    const QStringView fraction = point < 0 ? QStringView() : QStringView(text).mid(point + 1);
    if (!allDigits(whole)) return std::nullopt;
    // A trailing point leaves an empty fraction and ".5" leaves an empty whole part; allDigits
    // refuses both.
    if (point >= 0 && (fraction.size() > 3 || !allDigits(fraction))) return std::nullopt;
    // Past ten digits the units alone overflow; checking first keeps the sum below in range.
    if (whole.size() > 10) return std::nullopt;
    int64_t thousandths = whole.toLongLong() * 1000;
    int64_t scale = 100;
    for (const QChar c : fraction) {
        // Example: "3.25" gives 3000 + 2·100 + 5·10 = 3250.
        thousandths += (c.unicode() - '0') * scale;
        scale /= 10;
    }
    if (thousandths > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(thousandths);
}

std::optional<uint64_t> parsePositive(const QString& text) {
    // The digit check comes first so that signs and spaces are refused; a value too large for 64
    // bits fails the conversion.
    if (!allDigits(text)) return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value == 0) return std::nullopt;
    return uint64_t(value);
}

} // namespace cli
