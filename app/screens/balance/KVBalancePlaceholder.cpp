/*
 * Builds made-up statement replies: a random walk of daily values in the same map shapes the real
 * replies use, with Max tracked along the way.
 */
#include "screens/balance/KVBalancePlaceholder.h"

#include <QDateTime>
#include <QVariantList>

#include <algorithm>

namespace {

// Seconds in a day.
constexpr int64_t kDay = 86400;

} // namespace

QVariantMap kvBalanceYearPlaceholder(uint64_t now, QRandomGenerator& random) {
    constexpr int kPoints = 112;
    QVariantList records;
    int64_t value = 124000;
    int64_t max = value;
    for (int i = 0; i < kPoints; ++i) {
        // The first point keeps the start value; bounded's upper end is exclusive, so steps run
        // from -9000 to 10999.
        if (i > 0) value += random.bounded(-9000, 11000);
        max = std::max(max, value);
        // i runs to 111, so the last point is one day before now and the first is 112 days before.
        const uint64_t time = now - uint64_t(kPoints - i) * uint64_t(kDay);
        records.append(QVariantMap{{QStringLiteral("Time"), QVariant::fromValue<quint64>(time)},
                                   {QStringLiteral("Value"), QVariant::fromValue<qint64>(value)}});
    }
    return {{QStringLiteral("Records"), records}, {QStringLiteral("Max"), QVariant::fromValue<qint64>(max)}};
}

QVariantMap kvBalanceMonthPlaceholder(int year, int month, QRandomGenerator& random) {
    constexpr int kPoints = 27;
    // Noon of the 28th: counting back whole days from it stays on the right dates across a change
    // of summer time.
    const int64_t day28 = QDateTime(QDate(year, month, 28), QTime(12, 0)).toSecsSinceEpoch();
    QVariantList records;
    int64_t position = 124000;
    int64_t cash = 24000;
    int64_t max = position + cash;
    for (int i = 0; i < kPoints; ++i) {
        if (i > 0) {
            position += random.bounded(-9000, 11000);
            cash += random.bounded(-800, 1200);
        }
        max = std::max(max, position + cash);
        // i = 0 lands 27 days before the 28th, on the 1st; i = 26 lands on the 27th, both at noon.
        const int64_t time = day28 - (kPoints - i) * kDay;
        records.append(QVariantMap{{QStringLiteral("Time"), QVariant::fromValue<quint64>(quint64(time))},
                                   {QStringLiteral("Position"), QVariant::fromValue<qint64>(position)},
                                   {QStringLiteral("Cash"), QVariant::fromValue<qint64>(cash)}});
    }
    return {{QStringLiteral("Records"), records}, {QStringLiteral("Max"), QVariant::fromValue<qint64>(max)}};
}
