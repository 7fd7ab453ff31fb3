/*
 * Formats a record's time in local time, with or without its date, and gives the background
 * colours behind buys and sells.
 */
#include "screens/trades/KVTradeCells.h"

QString kvTradeTimeText(const QDateTime& date, bool withDate) {
    if (!date.isValid()) return {};
    return date.toLocalTime().toString(withDate ? QStringLiteral("yyyy/MM/dd HH:mm:ss")
                                                : QStringLiteral("HH:mm:ss"));
}

QColor kvDirectionBackground(bool isSell) {
    return isSell ? QColor::fromRgbF(1.0f, 0.96f, 0.84f) : QColor::fromRgbF(0.86f, 0.94f, 1.0f);
}
