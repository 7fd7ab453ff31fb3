#pragma once
// What the orders and trades tables of the panel share: the time of a row, the colour that tells
// buys from sells, and the six columns both start with.

#include "widgets/KVFormatters.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Local time of day, "HH:mm:ss", or with the date first, "yyyy/MM/dd HH:mm:ss" (the history
// tables); empty for no time.
QString kvTradeTimeText(const QDateTime& date, bool withDate = false);
// Light blue behind a buy, light orange behind a sell.
QColor kvDirectionBackground(bool isSell);

// The leading columns of the orders and trades tables, in this order.
enum KVRecordColumn {
    kRecordTime,
    kRecordCode,
    kRecordName,
    kRecordDirection,
    kRecordPrice,
    kRecordQuantity
};
constexpr int kRecordColumnCount = kRecordQuantity + 1;

// A cell of a leading column for an order or a trade (anything with a date, code, side, price and
// quantity); an invalid value for other columns and roles, which the table's model answers itself.
template <class Record>
QVariant kvRecordCell(const Record& record, int column, int role, bool withDate) {
    if (column < 0 || column >= kRecordColumnCount) return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case kRecordTime:
            return kvTradeTimeText(record.date(), withDate);
        case kRecordCode:
            return record.symbol();
        case kRecordName:
            return kvStockName(record);
        case kRecordDirection:
            return record.directionString();
        case kRecordPrice:
            return kvPriceText(record.price());
        default:
            return kvQuantityText(record.quantity());
        }
    case Qt::TextAlignmentRole:
        if (column >= kRecordPrice) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (column == kRecordDirection) return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (column == kRecordDirection) return kvDirectionBackground(record.isSell());
        return {};
    default:
        return {};
    }
}
