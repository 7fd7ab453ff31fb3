/*
 * Keeps its own copy of a chart reply's item list and the ranges the drawing scales to. setData,
 * clear and every accepted appendPush end in measure, which rebuilds low_, high_ and volumeHigh_
 * from all items. slotCount, indexAt and fractionOf map between positions on the time axis and
 * item indices. priceAt maps a vertical fraction back to a price using the measured range.
 */
#include "screens/chart/KVChartSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool KVChartSeries::isValidType(int type) {
    return type == kIntraday || type == kDays || type == kWeeks || type == kMonths;
}

void KVChartSeries::setData(int type, const KLSymbolDataRef& data) {
    type_ = type;
    // A null reply leaves the series empty, with count 0.
    data_ = data ? std::make_shared<KLSymbolData>(*data) : nullptr;
    measure();
}

void KVChartSeries::clear() {
    data_.reset();
    measure();
}

bool KVChartSeries::appendPush(const KLSymbolData& pushed) {
    if (!data_ || isCandles() || pushed.items().isEmpty()) return false;
    const QList<KLSharingPlanItemRef>& items = data_->items();
    const uint32_t first = pushed.items().first()->time();
    // A push that starts at the same time as the last point takes the plain merge below.
    if (!items.isEmpty() && first < items.last()->time()) return false;
    if (!items.isEmpty() && first > items.last()->time()) {
        // The merge replaces the last point with the first pushed one, which is right for an update
        // of the same minute; a new minute must not cost the last one, so it goes in again first.
        KLSymbolData merged;
        // For example, with the line ending at 10:05 and a push starting at 10:06, the merge
        // replaces 10:05 with itself and then adds 10:06.
        merged.items().append(items.last());
        merged.items().append(pushed.items());
        data_->appendData(merged);
    } else {
        data_->appendData(pushed);
    }
    measure();
    return true;
}

const KLSharingPlanItem* KVChartSeries::itemAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return data_->items().at(index).get();
}

const KLKLineItem* KVChartSeries::candleAt(int index) const {
    return isCandles() ? dynamic_cast<const KLKLineItem*>(itemAt(index)) : nullptr;
}

int KVChartSeries::slotCount() const {
    // An intraday line of 100 points still gets 330 slots; one of 400 points gets 400.
    return isCandles() ? count() : std::max(count(), kSessionMinutes);
}

int KVChartSeries::indexAt(double fraction) const {
    const int n = count();
    if (n == 0) return -1;
    const int total = slotCount();
    const double slot = std::floor(fraction * double(total));
    // With 330 slots and 100 items, fraction 0.5 gives slot 165, and the min below turns it into
    // item 99. Fraction 1.0 gives slot 330, which is clamped to 329. A negative fraction gives
    // slot 0.
    const int clamped = int(std::clamp(slot, 0.0, double(total - 1)));
    return std::min(clamped, n - 1);
}

double KVChartSeries::fractionOf(int index) const {
    // max(1, …) keeps an empty candle series, which has 0 slots, from dividing by zero.
    return (double(index) + 0.5) / double(std::max(1, slotCount()));
}

double KVChartSeries::priceAt(double fraction) const {
    return double(high_) - fraction * (double(high_) - double(low_));
}

void KVChartSeries::measure() {
    // The range starts inverted, so if no price is positive, low stays above high and is caught
    // further down.
    int64_t low = std::numeric_limits<int32_t>::max();
    int64_t high = std::numeric_limits<int32_t>::min();
    // Volume starts at 1 so that volumeHigh is never 0, because the drawing divides by it.
    uint64_t volume = 1;
    const auto widen = [&](int64_t price) {
        if (price <= 0) return; // a moving average or average not yet known
        low = std::min(low, price);
        high = std::max(high, price);
    };
    for (int i = 0; i < count(); ++i) {
        const KLSharingPlanItem* item = itemAt(i);
        volume = std::max(volume, item->volume());
        if (const KLKLineItem* candle = candleAt(i)) {
            widen(candle->low());
            widen(candle->high());
            widen(candle->ma5());
            widen(candle->ma10());
            widen(candle->ma20());
        } else {
            widen(item->close());
            widen(item->average());
        }
    }
    const int64_t previousClose = data_ ? data_->previousClosePrice() : 0;
    if (!isCandles() && previousClose > 0) {
        // Equal room above and below yesterday's close, so its line is the middle of the chart.
        const int64_t reach = low > high ? 0 : std::max(high - previousClose, previousClose - low);
        low = previousClose - reach;
        high = previousClose + reach;
    }
    if (low > high) low = high = 0;
    if (high <= low) {
        // A flat or empty range is widened by 1% of high, at least 1: 50000 becomes 49500 to
        // 50500, and an empty range becomes -1 to 1.
        const int64_t pad = std::max<int64_t>(1, high / 100);
        low -= pad;
        high += pad;
    }
    // Reach around the previous close can go past the int32 range, so both ends are clamped before
    // narrowing.
    low_ = int32_t(
        std::clamp<int64_t>(low, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    high_ = int32_t(
        std::clamp<int64_t>(high, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    volumeHigh_ = volume;
}
