#pragma once
// Warrants and callable bull/bear contracts from the quotation server: the static description and
// the live part that moves with the market.

#include "model/KLQuotationStock.h"

#include <QString>

#include <cstdint>
#include <memory>

class KLWarrantDynamic;
class KLWarrant;
using KLWarrantDynamicRef = std::shared_ptr<KLWarrantDynamic>;
using KLWarrantRef = std::shared_ptr<KLWarrant>;

class KLWarrantDynamic {
public:
    QString code() const { return code_; }
    void setCode(const QString& v) { code_ = v; }
    uint32_t priceCurrent() const { return priceCurrent_; }
    void setPriceCurrent(uint32_t v) { priceCurrent_ = v; }
    uint32_t priceBuy() const { return priceBuy_; }
    void setPriceBuy(uint32_t v) { priceBuy_ = v; }
    uint32_t priceAsk() const { return priceAsk_; }
    void setPriceAsk(uint32_t v) { priceAsk_ = v; }
    uint64_t volume() const { return volume_; }
    void setVolume(uint64_t v) { volume_ = v; }
    uint64_t turnover() const { return turnover_; }
    void setTurnover(uint64_t v) { turnover_ = v; }
    uint64_t volumeBuy() const { return volumeBuy_; }
    void setVolumeBuy(uint64_t v) { volumeBuy_ = v; }
    uint64_t volumeAsk() const { return volumeAsk_; }
    void setVolumeAsk(uint64_t v) { volumeAsk_ = v; }
    int32_t delta() const { return delta_; }
    void setDelta(int32_t v) { delta_ = v; }
    uint32_t impliedVolatility() const { return impliedVolatility_; }
    void setImpliedVolatility(uint32_t v) { impliedVolatility_ = v; }

private:
    QString code_;
    uint32_t priceCurrent_ = 0;
    uint32_t priceBuy_ = 0;
    uint32_t priceAsk_ = 0;
    uint64_t volume_ = 0;
    uint64_t turnover_ = 0;
    uint64_t volumeBuy_ = 0;
    uint64_t volumeAsk_ = 0;
    int32_t delta_ = 0;
    uint32_t impliedVolatility_ = 0;
};

class KLWarrant : public KLQuotationStock {
public:
    // 0 call, 1 put, 2 bull, 3 bear.
    uint8_t warrantType() const { return warrantType_; }
    void setWarrantType(uint8_t v) { warrantType_ = v; }
    uint32_t priceStrike() const { return priceStrike_; }
    void setPriceStrike(uint32_t v) { priceStrike_ = v; }
    uint32_t priceLastClose() const { return priceLastClose_; }
    void setPriceLastClose(uint32_t v) { priceLastClose_ = v; }
    uint32_t priceRecovery() const { return priceRecovery_; }
    void setPriceRecovery(uint32_t v) { priceRecovery_ = v; }
    uint32_t maturityDate() const { return maturityDate_; }
    void setMaturityDate(uint32_t v) { maturityDate_ = v; }
    // Thousandths.
    uint32_t conversionRatio() const { return conversionRatio_; }
    void setConversionRatio(uint32_t v) { conversionRatio_ = v; }
    uint32_t streetRatio() const { return streetRatio_; }
    void setStreetRatio(uint32_t v) { streetRatio_ = v; }
    uint32_t impliedVolatility() const { return impliedVolatility_; }
    void setImpliedVolatility(uint32_t v) { impliedVolatility_ = v; }
    int32_t delta() const { return delta_; }
    void setDelta(int32_t v) { delta_ = v; }
    // A ratio (not percent) against the last close.
    float percentChange() const { return percentChange_; }
    void setPercentChange(float v) { percentChange_ = v; }

    KLWarrantDynamicRef dynamic() const { return dynamic_; }
    // Stores the live part and recomputes percentChange = (priceCurrent - priceLastClose) /
    // priceLastClose in single precision (0 without a last close; a missing part counts as 0).
    void setDynamic(const KLWarrantDynamicRef& v);

    // "认购", "认沽", "牛证", "熊证" (localised) for types 0 to 3; null otherwise.
    QString warrantTypeString() const;
    // "code name, delta, conversion ratio, current price" with 3, 1 and 3 decimals.
    QString description() const override;

    // The quotation-stock keys, then "warrantType", "priceStrike", "maturityDate",
    // "conversionRatio", "priceLastClose", "delta", "priceRecovery", "streetRatio",
    // "impliedVolatility".
    void encodeWithCoder(QCborMap& coder) const override;
    void decodeWithCoder(const QCborMap& coder) override;
    static KLWarrantRef initWithCoder(const QCborMap& coder);

protected:
    KLStockRef newInstance() const override;

private:
    uint8_t warrantType_ = 0;
    uint32_t priceStrike_ = 0;
    uint32_t priceLastClose_ = 0;
    uint32_t priceRecovery_ = 0;
    uint32_t maturityDate_ = 0;
    uint32_t conversionRatio_ = 0;
    uint32_t streetRatio_ = 0;
    uint32_t impliedVolatility_ = 0;
    int32_t delta_ = 0;
    float percentChange_ = 0;
    KLWarrantDynamicRef dynamic_;
};

Q_DECLARE_METATYPE(KLWarrantDynamicRef)
Q_DECLARE_METATYPE(KLWarrantRef)
