#include "model/KLSharingPlanItem.h"

#include <QTimeZone>

#include <climits>

QDateTime KLSharingPlanItem::date() const {
    return QDateTime::fromSecsSinceEpoch(time_, QTimeZone::utc());
}

int32_t KLSharingPlanItem::averagePrice(uint64_t turnover, uint64_t volume, int32_t fallback) {
    if (volume == 0) return fallback;
    const float average = static_cast<float>(turnover) / static_cast<float>(volume);
    // Both operands are non-negative; only the top of the range needs a guard.
    return average >= 2147483648.0f ? INT_MAX : static_cast<int32_t>(average);
}
