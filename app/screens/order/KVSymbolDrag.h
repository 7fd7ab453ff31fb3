#pragma once
// What a drag of watchlist rows carries: the dragged row numbers of the user's watchlist under the
// type "kKVSymbolPasteBoardType", as a CBOR array of unsigned integers.

#include <QList>
#include <QString>

class QMimeData;

inline const QString kKVSymbolPasteBoardType = QStringLiteral("kKVSymbolPasteBoardType");

// New drag data for the rows (the caller owns it).
QMimeData* kvSymbolDragData(const QList<int>& rows);
// The dragged rows; empty when the data is not of the type or not well formed.
QList<int> kvSymbolDragRows(const QMimeData* data);
