/*
 * Derives a holding's value and profit figures from its price and formats today's trade texts.
 * onSell opens an order screen pre-filled to sell the whole holding. setPrice reads the quantity
 * and cost fields once and stores the results, so it must be called after those fields are set.
 */
#include "model/KLPosition.h"

#include "model/KLOrder.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"

namespace {
QString dayText(int64_t quantity, double value) {
    const double average = quantity == 0 ? 0.0 : value / static_cast<double>(quantity);
    return QString::asprintf("%llu@%.3f", static_cast<unsigned long long>(quantity), average);
}
} // namespace

void KLPosition::setPrice(int32_t p) {
    KLStock::setPrice(p);
    // The price is in thousandths: p = 12345 with quantity 200 gives value 2469. profit and
    // todayProfit both read this new value, so it is computed first.
    value_ = p / 1000.0 * static_cast<double>(quantity_);
    profit_ = value_ + (totalSales_ - totalCost_);
    todayProfit_ = value_ + (todaySellValue_ - todayBuyValue_) - lastDayValue_;
}

float KLPosition::todayValue() const {
    return static_cast<float>(todayBuyValue_ + todaySellValue_);
}

QString KLPosition::todayBuy() const {
    return dayText(todayBuyQuantity_, todayBuyValue_);
}

QString KLPosition::todaySell() const {
    return dayText(todaySellQuantity_, todaySellValue_);
}

bool KLPosition::isEqual(const KLStock* other) const {
    // Equality is by code alone, so two positions with the same code match whatever their other
    // figures.
    return dynamic_cast<const KLPosition*>(other) && other->code() == code();
}

void KLPosition::onSell() {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    auto order = std::make_shared<KLOrder>();
    order->setCode(code());
    order->setName(name());
    order->setPrice(price());
    order->setQuantity(static_cast<uint64_t>(quantity_));
    order->setIsSell(true);
    order->setCodeLock(true);
    order->setDirectionLock(true);
    // When the code has no listed stock, spreadKey and unit keep the order's defaults.
    if (const KLStockRef stock = center->stocks().value(code())) {
        order->setSpreadKey(stock->spreadKey());
        order->setUnit(stock->unit());
    }
    KLNotificationCenter::defaultCenter().post(kKLNotifyOrderEditRequest, {},
                                               {{QStringLiteral("KLTrade"), QVariant::fromValue(order)}});
    center->logClickKey(4475);
}

KLStockRef KLPosition::newInstance() const {
    return std::make_shared<KLPosition>();
}
