/*
 * Turns stock, trade, order and position records into the JSON objects and table rows that the
 * commands print. Each kind has a JSON builder, a header list and a row builder whose columns line
 * up with those headers; commands hand a JSON builder and a row builder together to listOf. JSON
 * keeps raw integers and epoch seconds, while rows format prices, money and times through the cli
 * helpers.
 */
#include "CliModels.h"

#include "CliOutput.h"

namespace cli {

// An invalid QDateTime gives 0, so a missing date prints as 0 instead of failing.
qint64 seconds(const QDateTime& time) {
    return time.isValid() ? time.toSecsSinceEpoch() : 0;
}

QJsonObject stockJson(const KLStock& s) {
    return {{"code", s.code()},
            {"name", s.name()},
            {"simplifiedName", s.simplifiedName()},
            {"traditionalName", s.traditionalName()},
            {"englishName", s.englishName()},
            {"unit", qint64(s.unit())},
            {"spreadKey", s.spreadKey()}};
}

QStringList stockHeaders() {
    return {"code", "lot", "spread", "name", "simplified", "traditional", "english"};
}

// The column order matches stockHeaders: lot is unit and spread is spreadKey.
QStringList stockRow(const KLStock& s) {
    return {s.code(),           QString::number(s.unit()), s.spreadKey(),  s.name(),
            s.simplifiedName(), s.traditionalName(),       s.englishName()};
}

// Price stays the raw integer here; only the table row formats it.
QJsonObject tradeJson(const KLTrade& t) {
    return {{"tradeID", qint64(t.tradeID())},
            {"orderID", qint64(t.orderID())},
            {"code", t.code()},
            {"name", t.name()},
            {"isSell", t.isSell()},
            {"price", qint64(t.price())},
            {"quantity", qint64(t.quantity())},
            {"date", seconds(t.date())},
            {"brokerID", t.brokerID()},
            {"brokerName", t.brokerName()}};
}

QStringList tradeHeaders() {
    return {"time", "tradeID", "orderID", "side", "code", "price", "quantity", "name"};
}

QStringList tradeRow(const KLTrade& t) {
    return {time(seconds(t.date())),
            QString::number(t.tradeID()),
            QString::number(t.orderID()),
            t.isSell() ? QStringLiteral("sell") : QStringLiteral("buy"),
            t.code(),
            price(t.price()),
            QString::number(t.quantity()),
            t.name()};
}

QJsonObject orderJson(const KLOrder& o) {
    QJsonObject json{{"orderID", qint64(o.orderID())},
                     {"code", o.code()},
                     {"name", o.name()},
                     {"isSell", o.isSell()},
                     {"orderType", o.orderType()},
                     {"price", qint64(o.price())},
                     {"quantity", qint64(o.quantity())},
                     {"successQuantity", qint64(o.successQuantity())},
                     {"status", o.status()},
                     {"statusText", o.statusText()},
                     {"enabled", o.enabled()},
                     {"modifiable", o.modifiable()},
                     {"editable", o.editable()},
                     {"date", seconds(o.date())},
                     {"errorMessage", o.errorMessage()}};
    // The trigger fields are added only for trigger orders, so the JSON of a plain order has none
    // of these keys.
    if (o.triggerOrder()) {
        json.insert("triggerOrder", true);
        json.insert("triggerPrice", qint64(o.triggerPrice()));
        json.insert("triggerNotBigger", o.triggerNotBigger());
        json.insert("triggerState", o.triggerState());
        json.insert("triggerDate", seconds(o.triggerDate()));
        json.insert("triggerExpired", seconds(o.triggerExpired()));
        json.insert("triggerOrderID", qint64(o.triggerOrderID()));
    }
    return json;
}

QStringList orderHeaders() {
    return {"time", "orderID", "side", "code", "price", "quantity", "filled", "enabled", "status", "name"};
}

// The filled column is successQuantity, and enabled shows as yes or no.
QStringList orderRow(const KLOrder& o) {
    return {time(seconds(o.date())),
            QString::number(o.orderID()),
            o.isSell() ? QStringLiteral("sell") : QStringLiteral("buy"),
            o.code(),
            price(o.price()),
            QString::number(o.quantity()),
            QString::number(o.successQuantity()),
            o.enabled() ? QStringLiteral("yes") : QStringLiteral("no"),
            o.statusText(),
            o.name()};
}

QStringList triggerHeaders() {
    return {"orderID", "side",  "code",    "price",  "quantity", "when",
            "at",      "until", "enabled", "status", "name"};
}

// when is "le" if triggerNotBigger is set and "ge" otherwise. until is the trigger's expiry time;
// the eleven values line up with triggerHeaders.
QStringList triggerRow(const KLOrder& o) {
    return {QString::number(o.orderID()),
            o.isSell() ? QStringLiteral("sell") : QStringLiteral("buy"),
            o.code(),
            price(o.price()),
            QString::number(o.quantity()),
            o.triggerNotBigger() ? QStringLiteral("le") : QStringLiteral("ge"),
            price(o.triggerPrice()),
            time(seconds(o.triggerExpired())),
            o.enabled() ? QStringLiteral("yes") : QStringLiteral("no"),
            o.statusText(),
            o.name()};
}

// The first order decides the layout for the whole list: trigger columns only if it is non-null
// and a trigger order. An empty list gets order columns, and the JSON half of listOf is dropped.
CliTable ordersTable(const QList<KLOrderRef>& orders) {
    const bool triggers = !orders.isEmpty() && orders.front() && orders.front()->triggerOrder();
    if (triggers) return {triggerHeaders(), listOf(orders, orderJson, triggerRow).second};
    return {orderHeaders(), listOf(orders, orderJson, orderRow).second};
}

// Prices and quantities are integers, while value, cost and profits are passed as the position
// gives them.
QJsonObject positionJson(const KLPosition& p) {
    return {{"code", p.code()},
            {"name", p.name()},
            {"quantity", qint64(p.quantity())},
            {"quantityTradeable", qint64(p.quantityTradeable())},
            {"price", qint64(p.price())},
            {"previousClosePrice", qint64(p.previousClosePrice())},
            {"value", p.value()},
            {"totalCost", p.totalCost()},
            {"profit", p.profit()},
            {"todayProfit", p.todayProfit()}};
}

QStringList positionHeaders() {
    return {"code", "quantity", "sellable", "price", "value", "profit", "today", "name"};
}

// Value, profit and today's profit go through money; price goes through price.
QStringList positionRow(const KLPosition& p) {
    return {p.code(),
            QString::number(p.quantity()),
            QString::number(p.quantityTradeable()),
            price(p.price()),
            money(p.value()),
            money(p.profit()),
            money(p.todayProfit()),
            p.name()};
}

} // namespace cli
