#pragma once
// The library's models as JSON (field names are the models' property names; prices in thousandths
// as integers, money in currency units, times in seconds since 1970) and as table rows.

#include "model/KLOrder.h"
#include "model/KLPosition.h"
#include "model/KLStock.h"
#include "model/KLTrade.h"

#include "CliOutput.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace cli {

QJsonObject stockJson(const KLStock& stock);
QStringList stockHeaders();
QStringList stockRow(const KLStock& stock);

QJsonObject tradeJson(const KLTrade& trade);
QStringList tradeHeaders();
QStringList tradeRow(const KLTrade& trade);

// Conditional orders carry their trigger fields too.
QJsonObject orderJson(const KLOrder& order);
QStringList orderHeaders();
QStringList orderRow(const KLOrder& order);

// Conditional orders: direction, trigger ("le": at or below, "ge": at or above) and expiry.
QStringList triggerHeaders();
QStringList triggerRow(const KLOrder& order);
// Orders in the list's columns, or conditional orders in theirs.
CliTable ordersTable(const QList<KLOrderRef>& orders);

QJsonObject positionJson(const KLPosition& position);
QStringList positionHeaders();
QStringList positionRow(const KLPosition& position);

// Seconds since 1970, 0 for none.
qint64 seconds(const QDateTime& time);

// A list of models as the JSON array and the table.
template <class Ref, class Json, class Row>
std::pair<QJsonArray, QList<QStringList>> listOf(const QList<Ref>& items, Json json, Row row) {
    QJsonArray array;
    QList<QStringList> rows;
    for (const Ref& item : items) {
        if (!item) continue;
        array.append(json(*item));
        rows.append(row(*item));
    }
    return {array, rows};
}

} // namespace cli
