#pragma once
// One candle of a candle chart, with its moving averages.

#include "model/KLSharingPlanItem.h"

class KLKLineItem;
using KLKLineItemRef = std::shared_ptr<KLKLineItem>;

class KLKLineItem : public KLSharingPlanItem {
public:
    int32_t open() const { return open_; }
    void setOpen(int32_t v) { open_ = v; }
    int32_t high() const { return high_; }
    void setHigh(int32_t v) { high_ = v; }
    int32_t low() const { return low_; }
    void setLow(int32_t v) { low_ = v; }
    int32_t ma5() const { return ma5_; }
    void setMa5(int32_t v) { ma5_ = v; }
    int32_t ma10() const { return ma10_; }
    void setMa10(int32_t v) { ma10_ = v; }
    int32_t ma20() const { return ma20_; }
    void setMa20(int32_t v) { ma20_ = v; }

    // ma5, ma10 and ma20 of every candle: summed turnover / summed volume over the last 5, 10 and 20
    // candles up to and including it (fewer at the start), by averagePrice with the candle's close
    // as the fallback. In the item-list form only candles are written, every item is counted.
    static void computeMovingAverages(const QList<KLKLineItemRef>& candles);
    static void computeMovingAverages(const QList<KLSharingPlanItemRef>& items);

private:
    int32_t open_ = 0;
    int32_t high_ = 0;
    int32_t low_ = 0;
    int32_t ma5_ = 0;
    int32_t ma10_ = 0;
    int32_t ma20_ = 0;
};

Q_DECLARE_METATYPE(KLKLineItemRef)
