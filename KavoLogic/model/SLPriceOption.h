#pragma once
// One level of the five-level order book, with the order panel's display state.

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

class SLPriceOption;
using SLPriceOptionRef = std::shared_ptr<SLPriceOption>;

class SLPriceOption {
public:
    SLPriceOption() = default;
    SLPriceOption(int32_t index, int32_t price, uint64_t quantity)
        : index_(index), price_(price), quantity_(quantity) {}

    // +1..+5 for asks and -1..-5 for bids.
    int32_t index() const { return index_; }
    void setIndex(int32_t v) { index_ = v; }
    int32_t price() const { return price_; }
    void setPrice(int32_t v) { price_ = v; }
    uint64_t quantity() const { return quantity_; }
    void setQuantity(uint64_t v) { quantity_ = v; }
    uint64_t oldQuantity() const { return oldQuantity_; }
    void setOldQuantity(uint64_t v) { oldQuantity_ = v; }
    int32_t clickedColumn() const { return clickedColumn_; }
    void setClickedColumn(int32_t v) { clickedColumn_ = v; }
    int32_t overColumn() const { return overColumn_; }
    void setOverColumn(int32_t v) { overColumn_ = v; }

    // The application's text for "PriceOption<index>" (e.g. "PriceOption-1").
    QString indexString() const;

    // A new level carrying index, price and quantity only (the C++ copy keeps every field).
    SLPriceOptionRef copy() const;

private:
    int32_t index_ = 0;
    int32_t price_ = 0;
    uint64_t quantity_ = 0;
    uint64_t oldQuantity_ = 0;
    int32_t clickedColumn_ = -1;
    int32_t overColumn_ = -1;
};

Q_DECLARE_METATYPE(SLPriceOption)
Q_DECLARE_METATYPE(SLPriceOptionRef)
