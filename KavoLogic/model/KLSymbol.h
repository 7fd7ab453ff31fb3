#pragma once
// A watchlist entry with its live quote.

#include "model/KLStock.h"

class KLSymbol;
using KLSymbolRef = std::shared_ptr<KLSymbol>;

class KLSymbol : public KLStock {
public:
    // Code, name, unit and spread key of the data center's list entry; null when not listed.
    static KLSymbolRef initWithCode(const QString& code);

    void setPrice(int32_t v) override;
    int32_t previousClose() const { return previousClose_; }
    void setPreviousClose(int32_t v);
    int32_t high() const { return high_; }
    void setHigh(int32_t v) { high_ = v; }
    int32_t low() const { return low_; }
    void setLow(int32_t v) { low_ = v; }
    // The price before the last update.
    int32_t oldPrice() const { return oldPrice_; }
    void setOldPrice(int32_t v) { oldPrice_ = v; }
    uint32_t sequence() const { return sequence_; }
    void setSequence(uint32_t v) { sequence_ = v; }
    int32_t change() const { return change_; }
    void setChange(int32_t v) { change_ = v; }
    // Percent.
    float percentChange() const { return percentChange_; }
    void setPercentChange(float v) { percentChange_ = v; }
    int64_t turnover() const { return turnover_; }
    void setTurnover(int64_t v) { turnover_ = v; }
    int64_t volume() const { return volume_; }
    void setVolume(int64_t v) { volume_ = v; }

    // change = price - previousClose; percentChange = change / previousClose * 100 in single
    // precision, 0 when previousClose is below 1.
    void recaculateChange();

    // Only another KLSymbol with the same code is equal.
    bool isEqual(const KLStock* other) const override;

    // The stock keys, then "previousClose", "price", "oldPrice", "high", "low", "turnover",
    // "volume", "change", "percentChange" in this order.
    void encodeWithCoder(QCborMap& coder) const override;
    void decodeWithCoder(const QCborMap& coder) override;
    static KLSymbolRef initWithCoder(const QCborMap& coder);

protected:
    KLStockRef newInstance() const override;

private:
    int32_t previousClose_ = 0;
    int32_t high_ = 0;
    int32_t low_ = 0;
    int32_t oldPrice_ = 0;
    uint32_t sequence_ = 0;
    int32_t change_ = 0;
    float percentChange_ = 0;
    int64_t turnover_ = 0;
    int64_t volume_ = 0;
};

Q_DECLARE_METATYPE(KLSymbolRef)
