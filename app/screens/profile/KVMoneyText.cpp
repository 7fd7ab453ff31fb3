/*
 * Formats an amount from its absolute value and takes the sign separately from kvMoneySign, so a
 * negative that rounds to zero cents prints without a minus.
 */
#include "screens/profile/KVMoneyText.h"

#include <cmath>

int kvMoneySign(double value) {
    const double cents = std::round(value * 100.0);
    return cents > 0 ? 1 : (cents < 0 ? -1 : 0);
}

QString kvMoneyText(double value) {
    if (!std::isfinite(value)) return QString();
    const int sign = kvMoneySign(value);
    // For "1234567.89" the point is at index 7, so the loop below inserts commas at 4 and then at
    // 1.
    QString digits = QString::asprintf("%.2f", std::fabs(value));
    // Commas every three digits of the whole part, counted from the decimal point.
    for (qsizetype i = digits.indexOf(QLatin1Char('.')) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return sign < 0 ? QLatin1Char('-') + digits : digits;
}

QString kvSignedMoneyText(double value) {
    const QString text = kvMoneyText(value);
    return kvMoneySign(value) > 0 ? QLatin1Char('+') + text : text;
}
