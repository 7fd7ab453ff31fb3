/*
 * Merges pushed chart points into a series, keeping its price range, peak volume and turnover and
 * volume totals current.
 */
#include "model/KLSymbolData.h"

#include <algorithm>

void KLSymbolData::appendData(const KLSymbolData& pushed) {
    // Copied first: pushed may be this very series.
    const QList<KLSharingPlanItemRef> incoming = pushed.items_;
    if (incoming.isEmpty()) return;
    // Example: with the last point at 930 and pushed points from 930 on, the old point's turnover
    // and volume leave the totals first, so the re-sent point is counted once.
    if (!items_.isEmpty() && incoming.first()->time() >= items_.last()->time()) {
        const KLSharingPlanItemRef replaced = items_.takeLast();
        turnoverTotal_ -= replaced->turnover();
        volumeTotal_ -= replaced->volume();
    }
    for (const KLSharingPlanItemRef& item : incoming) {
        items_.append(item);
        priceLow_ = std::min(priceLow_, item->close());
        priceHigh_ = std::max(priceHigh_, item->close());
        volumeHigh_ = std::max(volumeHigh_, item->volume());
        turnoverTotal_ += item->turnover();
        volumeTotal_ += item->volume();
        item->setAverage(KLSharingPlanItem::averagePrice(turnoverTotal_, volumeTotal_, item->close()));
    }
}
