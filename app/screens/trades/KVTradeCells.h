#pragma once
// What the orders and trades tables of the panel share: the time of a row and the colour that
// tells buys from sells.

#include <QColor>
#include <QDateTime>
#include <QString>

// Local time of day, "HH:mm:ss", or with the date first, "yyyy/MM/dd HH:mm:ss" (the history
// tables); empty for no time.
QString kvTradeTimeText(const QDateTime& date, bool withDate = false);
// Light blue behind a buy, light orange behind a sell.
QColor kvDirectionBackground(bool isSell);
