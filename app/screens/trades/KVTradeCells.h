#pragma once
// What the orders and trades tables of the panel share: the time of a row and the colour that
// tells buys from sells.

#include <QColor>
#include <QDateTime>
#include <QString>

// Local time of day, "HH:mm:ss"; empty for no time.
QString kvTradeTimeText(const QDateTime& date);
// Light blue behind a buy, light orange behind a sell.
QColor kvDirectionBackground(bool isSell);
