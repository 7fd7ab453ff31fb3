#pragma once
// One point of an intraday chart; the base of the candle (KLKLineItem).

#include <QDateTime>
#include <QList>
#include <QMetaType>

#include <cstdint>
#include <memory>

class KLSharingPlanItem;
using KLSharingPlanItemRef = std::shared_ptr<KLSharingPlanItem>;

class KLSharingPlanItem {
public:
    virtual ~KLSharingPlanItem() = default;

    // Seconds since 1970 UTC.
    uint32_t time() const { return time_; }
    void setTime(uint32_t v) { time_ = v; }
    int32_t close() const { return close_; }
    void setClose(int32_t v) { close_ = v; }
    int32_t average() const { return average_; }
    void setAverage(int32_t v) { average_ = v; }
    uint64_t volume() const { return volume_; }
    void setVolume(uint64_t v) { volume_ = v; }
    uint64_t turnover() const { return turnover_; }
    void setTurnover(uint64_t v) { turnover_ = v; }
    // time as a UTC date.
    QDateTime date() const;

    // turnover / volume in single precision truncated toward zero (clamped to the 32-bit range);
    // fallback when volume is 0.
    static int32_t averagePrice(uint64_t turnover, uint64_t volume, int32_t fallback);

private:
    uint32_t time_ = 0;
    int32_t close_ = 0;
    int32_t average_ = 0;
    uint64_t volume_ = 0;
    uint64_t turnover_ = 0;
};

Q_DECLARE_METATYPE(KLSharingPlanItemRef)
