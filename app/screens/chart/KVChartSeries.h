#pragma once
// What a chart panel shows: today's intraday line or the candles of days, weeks or months, with the
// value ranges the drawing scales to and the lookup of the item under the pointer. Nothing here
// paints, so the drawing can be measured and the arithmetic tested on their own.

#include "model/KLKLineItem.h"
#include "model/KLSymbolData.h"

#include <cstdint>

class KVChartSeries {
public:
    // Chart types, as the quotation server numbers the candle types.
    static constexpr int kIntraday = 0;
    static constexpr int kDays = 2;
    static constexpr int kWeeks = 3;
    static constexpr int kMonths = 4;
    // Minutes of a Hong Kong trading day (09:30–12:00, 13:00–16:00): the intraday axis is at least
    // this long, so the line grows to the right through the day.
    static constexpr int kSessionMinutes = 330;

    static bool isValidType(int type);

    int type() const { return type_; }
    bool isCandles() const { return type_ != kIntraday; }
    // Replaces the series with a reply of that chart type. The reply's item list is copied (the items
    // are shared), so merging pushes never changes what other observers of the reply hold.
    void setData(int type, const KLSymbolDataRef& data);
    void clear();
    // Merges a pushed intraday series. A point of the line's last minute replaces it; a point of a
    // later minute is added after it. False when nothing changed: candles, no line yet, no points, or
    // points older than the line's last one.
    bool appendPush(const KLSymbolData& pushed);

    const KLSymbolDataRef& data() const { return data_; }
    bool isEmpty() const { return count() == 0; }
    int count() const { return data_ ? int(data_->items().size()) : 0; }
    // Null out of range; candleAt is null for intraday points.
    const KLSharingPlanItem* itemAt(int index) const;
    const KLKLineItem* candleAt(int index) const;

    // Slots along the time axis: one per candle; for the intraday line at least a session's minutes.
    int slotCount() const;
    // The item whose slot holds that fraction of the axis (0 its left edge, 1 its right edge); the
    // last item past the end of the data; -1 for an empty series.
    int indexAt(double fraction) const;
    // The centre of the item's slot as a fraction of the axis.
    double fractionOf(int index) const;

    // The price range the chart scales to, never empty. Candles: lowest low to highest high, moving
    // averages included. Intraday: symmetric around the previous close, covering prices and averages.
    int32_t priceLow() const { return low_; }
    int32_t priceHigh() const { return high_; }
    // The price at that fraction of the price range, 0 at the top (priceHigh), 1 at the bottom.
    double priceAt(double fraction) const;
    // The highest volume of an item; at least 1.
    uint64_t volumeHigh() const { return volumeHigh_; }

private:
    void measure();

    int type_ = kIntraday;
    KLSymbolDataRef data_;
    int32_t low_ = 0;
    int32_t high_ = 1;
    uint64_t volumeHigh_ = 1;
};
