#include "screens/trades/KVTradeCells.h"

QString kvTradeTimeText(const QDateTime& date) {
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("HH:mm:ss")) : QString();
}

QColor kvDirectionBackground(bool isSell) {
    return isSell ? QColor::fromRgbF(1.0f, 0.96f, 0.84f) : QColor::fromRgbF(0.86f, 0.94f, 1.0f);
}
