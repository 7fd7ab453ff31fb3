/*
 * Fills each candle's 5-, 10- and 20-item averages from summed turnover over summed volume. One
 * template serves both list types.
 */
#include "model/KLKLineItem.h"

#include <algorithm>

namespace {

template <class Ref>
void movingAverages(const QList<Ref>& items) {
    const qsizetype count = items.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Items that are not candles receive no averages, but they still count in the windows of
        // later candles.
        auto* candle = dynamic_cast<KLKLineItem*>(items[i].get());
        if (!candle) continue;
        int32_t averages[3] = {};
        const qsizetype windows[3] = {5, 10, 20};
        for (int w = 0; w < 3; ++w) {
            uint64_t turnover = 0, volume = 0;
            // The window starts at max(0, i - w + 1): for i = 2 and w = 5 it sums items 0 to 2.
            for (qsizetype j = std::max<qsizetype>(0, i - windows[w] + 1); j <= i; ++j) {
                turnover += items[j]->turnover();
                volume += items[j]->volume();
            }
            averages[w] = KLSharingPlanItem::averagePrice(turnover, volume, candle->close());
        }
        candle->setMa5(averages[0]);
        candle->setMa10(averages[1]);
        candle->setMa20(averages[2]);
    }
}

} // namespace

void KLKLineItem::computeMovingAverages(const QList<KLKLineItemRef>& candles) {
    movingAverages(candles);
}

void KLKLineItem::computeMovingAverages(const QList<KLSharingPlanItemRef>& items) {
    movingAverages(items);
}
