/*
 * Holds one bond quote as plain values: prices as 32-bit integers, and capital, volumes and
 * turnover as 64-bit, with a float ask/buy volume ratio. Every member is a getter and setter pair,
 * except that setting volumeBuy recomputes the ratio from the stored volumeAsk. The two volumes
 * must therefore be set ask first. Instances are shared through KLBondSimpleRef, which is
 * registered so it can travel in a QVariant.
 */
#pragma once
// A bond quote from the quotation server.

#include <QMetaType>

#include <cstdint>
#include <memory>

class KLBondSimple;
using KLBondSimpleRef = std::shared_ptr<KLBondSimple>;

class KLBondSimple {
public:
    uint32_t priceCurrent() const { return priceCurrent_; }
    void setPriceCurrent(uint32_t v) { priceCurrent_ = v; }
    uint32_t priceOpen() const { return priceOpen_; }
    void setPriceOpen(uint32_t v) { priceOpen_ = v; }
    uint32_t priceLastClose() const { return priceLastClose_; }
    void setPriceLastClose(uint32_t v) { priceLastClose_ = v; }
    uint32_t priceHigh() const { return priceHigh_; }
    void setPriceHigh(uint32_t v) { priceHigh_ = v; }
    uint32_t priceLow() const { return priceLow_; }
    void setPriceLow(uint32_t v) { priceLow_ = v; }
    uint32_t priceBuy() const { return priceBuy_; }
    void setPriceBuy(uint32_t v) { priceBuy_ = v; }
    uint32_t priceAsk() const { return priceAsk_; }
    void setPriceAsk(uint32_t v) { priceAsk_ = v; }
    uint32_t priceChangeRatio() const { return priceChangeRatio_; }
    void setPriceChangeRatio(uint32_t v) { priceChangeRatio_ = v; }
    uint64_t capital() const { return capital_; }
    void setCapital(uint64_t v) { capital_ = v; }
    uint64_t volume() const { return volume_; }
    void setVolume(uint64_t v) { volume_ = v; }
    uint64_t turnover() const { return turnover_; }
    void setTurnover(uint64_t v) { turnover_ = v; }
    uint64_t volumeBuy() const { return volumeBuy_; }
    // Stores the value and recomputes volumeABRate = volumeAsk / volumeBuy in single precision
    // (0 while volumeBuy is 0).
    void setVolumeBuy(uint64_t v);
    uint64_t volumeAsk() const { return volumeAsk_; }
    // Does not recompute volumeABRate, so the ask must be set before setVolumeBuy: ask 300 then
    // buy 200 gives 1.5, but the reverse order leaves the rate on the old ask.
    void setVolumeAsk(uint64_t v) { volumeAsk_ = v; }
    float volumeABRate() const { return volumeABRate_; }
    // Overwrites the computed rate until the next setVolumeBuy.
    void setVolumeABRate(float v) { volumeABRate_ = v; }

private:
    uint32_t priceCurrent_ = 0;
    uint32_t priceOpen_ = 0;
    uint32_t priceLastClose_ = 0;
    uint32_t priceHigh_ = 0;
    uint32_t priceLow_ = 0;
    uint32_t priceBuy_ = 0;
    uint32_t priceAsk_ = 0;
    uint32_t priceChangeRatio_ = 0;
    uint64_t capital_ = 0;
    uint64_t volume_ = 0;
    uint64_t turnover_ = 0;
    uint64_t volumeBuy_ = 0;
    uint64_t volumeAsk_ = 0;
    // Stays 0 until setVolumeBuy runs with a non-zero volume.
    float volumeABRate_ = 0;
};

Q_DECLARE_METATYPE(KLBondSimpleRef)
