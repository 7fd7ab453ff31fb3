#pragma once
// A chart series of one instrument: intraday points or candles with their ranges and totals.

#include "model/KLKLineItem.h"

#include <QList>
#include <QMetaType>

#include <cstdint>
#include <memory>

class KLSymbolData;
using KLSymbolDataRef = std::shared_ptr<KLSymbolData>;

class KLSymbolData {
public:
    // The instrument's numeric code.
    int32_t code() const { return code_; }
    void setCode(int32_t v) { code_ = v; }
    // Chart type.
    int32_t type() const { return type_; }
    void setType(int32_t v) { type_ = v; }
    // Built from a push rather than a reply.
    bool push() const { return push_; }
    void setPush(bool v) { push_ = v; }
    // KLSharingPlanItem or KLKLineItem objects in time order.
    const QList<KLSharingPlanItemRef>& items() const { return items_; }
    QList<KLSharingPlanItemRef>& items() { return items_; }
    void setItems(const QList<KLSharingPlanItemRef>& v) { items_ = v; }
    int32_t previousClosePrice() const { return previousClosePrice_; }
    void setPreviousClosePrice(int32_t v) { previousClosePrice_ = v; }
    int32_t priceHigh() const { return priceHigh_; }
    void setPriceHigh(int32_t v) { priceHigh_ = v; }
    int32_t priceLow() const { return priceLow_; }
    void setPriceLow(int32_t v) { priceLow_ = v; }
    int32_t nextBeginTime() const { return nextBeginTime_; }
    void setNextBeginTime(int32_t v) { nextBeginTime_ = v; }
    uint64_t volumeHigh() const { return volumeHigh_; }
    void setVolumeHigh(uint64_t v) { volumeHigh_ = v; }
    uint64_t volumeTotal() const { return volumeTotal_; }
    void setVolumeTotal(uint64_t v) { volumeTotal_ = v; }
    uint64_t turnoverTotal() const { return turnoverTotal_; }
    void setTurnoverTotal(uint64_t v) { turnoverTotal_ = v; }

    // Merges a pushed series: a first pushed point not earlier than the last point replaces it;
    // each pushed point is appended (the same object), widens the ranges, adds to the totals and
    // gets the running average (its close while the volume total is 0).
    void appendData(const KLSymbolData& pushed);

private:
    int32_t code_ = 0;
    int32_t type_ = 0;
    bool push_ = false;
    QList<KLSharingPlanItemRef> items_;
    int32_t previousClosePrice_ = 0;
    int32_t priceHigh_ = 0;
    int32_t priceLow_ = 0;
    int32_t nextBeginTime_ = 0;
    uint64_t volumeHigh_ = 0;
    uint64_t volumeTotal_ = 0;
    uint64_t turnoverTotal_ = 0;
};

Q_DECLARE_METATYPE(KLSymbolDataRef)
