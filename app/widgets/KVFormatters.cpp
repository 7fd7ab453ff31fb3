/*
 * Turns values into the trading screens' text, and typed text back into values. Prices are integer
 * counts of thousandths: kvPriceText splits them by 1000. kvPriceFromText checks the range itself
 * before handing the digits to util_d2u32mili. Quantities go to kvString and kvKMBString, and
 * colours to KVTheme.
 */
#include "widgets/KVFormatters.h"

#include "model/KLStock.h"
#include "protocol/util_numtext.h"
#include "service/KLDataCenter.h"
#include "support/KLNumberFormat.h"
#include "widgets/KVTheme.h"

#include <QRegularExpression>

#include <climits>

QString kvPriceText(int64_t price) {
    const char* sign = price < 0 ? "-" : "";
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing: its magnitude wraps to
    // 2^63, which fits.
    const uint64_t magnitude = price < 0 ? 0 - uint64_t(price) : uint64_t(price);
    // -1205 gives "-" and magnitude 1205, so "-1.205"; 5 gives "0.005" through the zero-padded
    // three-digit fraction.
    return QStringLiteral("%1%2.%3")
        .arg(QLatin1String(sign))
        .arg(magnitude / 1000)
        .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

QString kvPriceChangeText(int64_t change) {
    // Zero counts as non-negative: 0 gives "+0.000".
    return change < 0 ? kvPriceText(change) : QLatin1Char('+') + kvPriceText(change);
}

QString kvPricePercentText(double percent) {
    // The + flag also signs positive and zero values: 0 gives "+0.000%".
    return QString::asprintf("%+.3f%%", percent);
}

QColor kvPriceColor(int64_t change) {
    return KVTheme::textColorForValue(change);
}

QString kvQuantityText(uint64_t quantity) {
    return kvString(quantity);
}

QString kvShortQuantityText(uint64_t quantity) {
    return kvKMBString(quantity);
}

QString kvStockName(const KLStock& stock) {
    if (const KLStockRef listed = KLDataCenter::defaultCenter()->stocks().value(stock.code()))
        return listed->name();
    return stock.name();
}

bool kvQuantityTextCountsLots(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.endsWith(QChar(0x624B)) || trimmed.endsWith(QLatin1Char('L')) ||
           trimmed.endsWith(QLatin1Char('l'));
}

std::optional<uint64_t> kvQuantityFromText(const QString& text, uint64_t lot) {
    QString digits = text.trimmed();
    const bool lots = kvQuantityTextCountsLots(digits);
    // chopped(1) drops the single mark, so "3 手" becomes "3".
    if (lots) digits = digits.chopped(1).trimmed();
    if (digits.isEmpty()) return std::nullopt;
    // Only ASCII digits pass, so signs, inner spaces and other digit scripts are refused before
    // the conversion.
    for (const QChar c : std::as_const(digits))
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const uint64_t count = digits.toULongLong(&ok);
    // ok is false when the digits exceed 64 bits.
    if (!ok) return std::nullopt;
    if (!lots) return count;
    // lot 0 means the lot size is unknown. lot > UINT64_MAX / count means count * lot would
    // overflow; count 0 skips the division and gives 0.
    if (lot == 0 || (count != 0 && lot > UINT64_MAX / count)) return std::nullopt;
    return count * lot;
}

std::optional<int32_t> kvPriceFromText(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^(\d{0,7})(?:\.(\d{0,20}))?$)"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch m = form.match(trimmed);
    // The pattern allows "5", "5." and ".5", at most seven integer digits and twenty decimals. ""
    // and "." match with both groups empty and are refused.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) return std::nullopt;
    // Beyond the largest price a signed 32-bit count of thousandths holds.
    if (m.captured(1).toLongLong() * 1000 +
            m.captured(2).left(3).leftJustified(3, QLatin1Char('0')).toLongLong() >
        INT32_MAX)
        return std::nullopt;
    // Every character is ASCII after the match, and the length is at most 7 + 1 + 20 = 28, so it
    // fits the uint8_t length.
    const QByteArray digits = trimmed.toLatin1();
    return int32_t(util_d2u32mili(digits.constData(), uint8_t(digits.size())));
}
