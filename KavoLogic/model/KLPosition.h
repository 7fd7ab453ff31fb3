#pragma once
// A holding of the account, from the account record; the market connection sets its price, which
// recomputes the value and profit figures. Changed on the main thread only.

#include "model/KLStock.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

class KLPosition;
using KLPositionRef = std::shared_ptr<KLPosition>;

class KLPosition : public KLStock {
public:
    KLPosition() = default;

    // Stores the price (thousandths) and recomputes value, profit and todayProfit.
    void setPrice(int32_t p) override;

    int32_t previousClosePrice() const { return previousClosePrice_; }
    void setPreviousClosePrice(int32_t v) { previousClosePrice_ = v; }
    int64_t quantity() const { return quantity_; }
    void setQuantity(int64_t v) { quantity_ = v; }
    int64_t quantityTradeable() const { return quantityTradeable_; }
    void setQuantityTradeable(int64_t v) { quantityTradeable_ = v; }
    double totalCost() const { return totalCost_; }
    void setTotalCost(double v) { totalCost_ = v; }
    double totalSales() const { return totalSales_; }
    void setTotalSales(double v) { totalSales_ = v; }
    int64_t todayBuyQuantity() const { return todayBuyQuantity_; }
    void setTodayBuyQuantity(int64_t v) { todayBuyQuantity_ = v; }
    double todayBuyValue() const { return todayBuyValue_; }
    void setTodayBuyValue(double v) { todayBuyValue_ = v; }
    int64_t todaySellQuantity() const { return todaySellQuantity_; }
    void setTodaySellQuantity(int64_t v) { todaySellQuantity_ = v; }
    double todaySellValue() const { return todaySellValue_; }
    void setTodaySellValue(double v) { todaySellValue_ = v; }
    double lastDayValue() const { return lastDayValue_; }
    void setLastDayValue(double v) { lastDayValue_ = v; }
    int32_t nominalPrice() const { return nominalPrice_; }
    void setNominalPrice(int32_t v) { nominalPrice_ = v; }
    double marginRatio() const { return marginRatio_; }
    void setMarginRatio(double v) { marginRatio_ = v; }
    double value() const { return value_; }
    void setValue(double v) { value_ = v; }
    double profit() const { return profit_; }
    void setProfit(double v) { profit_ = v; }
    double todayProfit() const { return todayProfit_; }
    void setTodayProfit(double v) { todayProfit_ = v; }

    // todayBuyValue + todaySellValue in single precision.
    float todayValue() const;
    // "quantity@average" ("%llu@%.3f"), the average 0 when nothing was traded that side today.
    QString todayBuy() const;
    QString todaySell() const;
    // Declared for the tables but never set: always null; the texts come from todayBuy/todaySell.
    QString todayBuyString() const { return QString(); }
    QString todaySellString() const { return QString(); }

    // Another KLPosition with an equal code.
    bool isEqual(const KLStock* other) const override;

    // Asks the application to open the order screen selling the whole holding.
    void onSell();

protected:
    KLStockRef newInstance() const override;

private:
    int32_t previousClosePrice_ = 0;
    int64_t quantity_ = 0;
    int64_t quantityTradeable_ = 0;
    double totalCost_ = 0;
    double totalSales_ = 0;
    int64_t todayBuyQuantity_ = 0;
    double todayBuyValue_ = 0;
    int64_t todaySellQuantity_ = 0;
    double todaySellValue_ = 0;
    double lastDayValue_ = 0;
    int32_t nominalPrice_ = 0;
    double marginRatio_ = 0;
    double value_ = 0;
    double profit_ = 0;
    double todayProfit_ = 0;
};

Q_DECLARE_METATYPE(KLPositionRef)
