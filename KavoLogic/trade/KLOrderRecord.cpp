/*
 * Decodes order, conditional-order and trade records field by field from a util_byteios into model
 * objects completed from the data center's stock list, and merges pushed records into existing
 * lists. Each decoder reads the whole record first and returns null if the reader failed, so a
 * partial record never becomes a model. The merges copy the current list, replace or remove by ID
 * through replaceOr, then stable-sort by date.
 */
#include "trade/KLOrderRecord.h"

#include "service/KLDataCenter.h"

#include <algorithm>
#include <string>

namespace {
QString utf8(const std::string& s) {
    // Uses the string's size rather than stopping at a nul, so every byte read is kept.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QDateTime utcSeconds(uint64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC);
}

// Name, unit and spread key come from the stock list, not from the record.
void fillFromStockList(KLStock& stock) {
    const KLStockRef listed = KLDataCenter::defaultCenter()->stocks().value(stock.code());
    // A code missing from the stock list leaves name, unit and spread key unset by this step.
    if (!listed) return;
    stock.setName(listed->name());
    stock.setUnit(listed->unit());
    stock.setSpreadKey(listed->spreadKey());
}

void setError(KLOrder& order, uint16_t code, const KLErrorTextFn& errorText) {
    // Only the low byte of the code picks the text: 0x0123 looks up 0x23. No text is set for code
    // 0 or when no lookup is given.
    if (code != 0 && errorText) order.setErrorMessage(errorText(static_cast<uint8_t>(code & 0xFF)));
}

template <class Ref, class Matches>
void replaceOr(QList<Ref>& list, const Ref& item, Matches&& matches, bool toFront) {
    // Only the first match is replaced; later entries with the same ID stay.
    const auto it = std::find_if(list.begin(), list.end(), matches);
    if (it != list.end())
        *it = item;
    else if (toFront)
        list.prepend(item);
    else
        list.append(item);
}
} // namespace

KLOrderRef decodeOrderRecord(util_byteios& r, const KLErrorTextFn& errorText) {
    uint64_t orderID = 0, quantity = 0, successQuantity = 0, date = 0, unused64 = 0;
    uint8_t isSell = 0, unused8 = 0, enabled = 0, status = 0;
    uint32_t price = 0;
    uint16_t error = 0;
    std::string code, name;
    // The name and the unused fields are read only to move past them; the name comes from the
    // stock list instead.
    r.read_u64(orderID).read_u8(isSell).read_u8(unused8).read_str8(code).read_str8(name);
    r.read_u32(price).read_u64(quantity).read_u64(successQuantity).read_u8(enabled).read_u8(status);
    r.read_u64(date).read_u64(unused64).read_u16(error);
    if (!r.ok) return nullptr;

    auto order = std::make_shared<KLOrder>();
    order->setOrderID(orderID);
    order->setIsSell(isSell != 0);
    order->setCode(utf8(code));
    order->setPrice(static_cast<int32_t>(price));
    order->setOldPrice(price);
    order->setQuantity(quantity);
    order->setOldQuantity(quantity);
    order->setSuccessQuantity(successQuantity);
    order->setEnabled(enabled != 0);
    order->setStatus(status);
    // The wire date is seconds since the epoch, taken as UTC.
    order->setDate(utcSeconds(date));
    setError(*order, error, errorText);
    fillFromStockList(*order);
    order->setTriggerOrder(false);
    return order;
}

KLOrderRef decodeTriggerOrderRecord(util_byteios& r, const KLErrorTextFn& errorText) {
    uint64_t orderID = 0, expired = 0, triggerOrderID = 0, triggerDate = 0, quantity = 0;
    uint8_t isSell = 0, unused8 = 0, notBigger = 0, state = 0;
    uint32_t triggerPrice = 0, price = 0;
    uint16_t error = 0;
    std::string code, name;
    r.read_u64(orderID).read_u8(isSell).read_u8(unused8).read_u8(notBigger).read_u32(triggerPrice);
    r.read_u64(expired).read_u8(state).read_u64(triggerOrderID).read_u64(triggerDate);
    r.read_str8(code).read_str8(name).read_u32(price).read_u64(quantity).read_u16(error);
    if (!r.ok) return nullptr;

    auto order = std::make_shared<KLOrder>();
    order->setOrderID(orderID);
    order->setIsSell(isSell != 0);
    // Only the exact value 1 sets the flag, whereas isSell counts any non-zero byte.
    order->setTriggerNotBigger(notBigger == 1);
    order->setTriggerPrice(triggerPrice);
    order->setTriggerExpired(utcSeconds(expired));
    order->setTriggerState(state);
    order->setTriggerOrderID(triggerOrderID);
    // A zero trigger date leaves the date unset.
    if (triggerDate != 0) order->setTriggerDate(utcSeconds(triggerDate));
    order->setCode(utf8(code));
    order->setPrice(static_cast<int32_t>(price));
    order->setQuantity(quantity);
    setError(*order, error, errorText);
    order->setTriggerOrder(true);
    order->setEnabled(false);
    fillFromStockList(*order);
    return order;
}

KLTradeRef decodeTradeRecord(util_byteios& r) {
    uint64_t orderID = 0, unused1 = 0, unused2 = 0, tradeID = 0, quantity = 0, date = 0;
    uint8_t isSell = 0;
    uint32_t price = 0, broker = 0;
    std::string code, name, brokerName;
    r.read_u64(orderID).read_u64(unused1).read_u64(unused2).read_u64(tradeID).read_u8(isSell);
    r.read_str8(code).read_str8(name).read_u32(price).read_u64(quantity).read_u64(date).read_u32(broker);
    r.read_str8(brokerName);
    if (!r.ok) return nullptr;

    auto trade = std::make_shared<KLTrade>();
    trade->setOrderID(orderID);
    trade->setTradeID(tradeID);
    trade->setIsSell(isSell != 0);
    trade->setCode(utf8(code));
    trade->setPrice(static_cast<int32_t>(price));
    trade->setQuantity(quantity);
    trade->setDate(utcSeconds(date));
    // The broker number is kept as decimal text.
    trade->setBrokerID(QString::number(broker));
    trade->setBrokerName(utf8(brokerName));
    fillFromStockList(*trade);
    return trade;
}

void sortByDateAsc(QList<KLTradeRef>& trades) {
    std::stable_sort(trades.begin(), trades.end(),
                     [](const KLTradeRef& a, const KLTradeRef& b) { return a->compareDateAsc(*b) < 0; });
}

void sortByDateAsc(QList<KLOrderRef>& orders) {
    std::stable_sort(orders.begin(), orders.end(),
                     [](const KLOrderRef& a, const KLOrderRef& b) { return a->compareDateAsc(*b) < 0; });
}

void sortByDateDesc(QList<KLOrderRef>& orders) {
    std::stable_sort(orders.begin(), orders.end(),
                     [](const KLOrderRef& a, const KLOrderRef& b) { return a->compareDateDesc(*b) < 0; });
}

QList<KLOrderRef> mergePushedOrders(const QList<KLOrderRef>& current, const QList<KLOrderRef>& pushed) {
    QList<KLOrderRef> merged = current;
    for (const KLOrderRef& order : pushed) {
        const auto same = [&](const KLOrderRef& o) { return o->orderID() == order->orderID(); };
        // removeIf drops every order with this ID, not just the first.
        if (order->status() == 3)
            merged.removeIf(same);
        else
            replaceOr(merged, order, same, true);
    }
    sortByDateDesc(merged);
    return merged;
}

QList<KLOrderRef> mergePushedTriggers(const QList<KLOrderRef>& current, const QList<KLOrderRef>& pushed) {
    QList<KLOrderRef> merged = current;
    for (const KLOrderRef& order : pushed) {
        const auto same = [&](const KLOrderRef& o) { return o->orderID() == order->orderID(); };
        if (order->triggerState() == 4)
            merged.removeIf(same);
        else
            replaceOr(merged, order, same, false);
    }
    // Pushed conditional orders are appended, so among equal dates they end up after existing
    // ones.
    sortByDateAsc(merged);
    return merged;
}

QList<KLTradeRef> mergePushedTrades(const QList<KLTradeRef>& current, const QList<KLTradeRef>& pushed) {
    QList<KLTradeRef> merged = current;
    for (const KLTradeRef& trade : pushed) {
        replaceOr(
            merged, trade, [&](const KLTradeRef& t) { return t->tradeID() == trade->tradeID(); }, false);
    }
    sortByDateAsc(merged);
    return merged;
}
