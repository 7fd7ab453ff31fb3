/*
 * Packs dragged row numbers into a CBOR array on new mime data and reads them back, with the
 * reader rejecting anything another source could have put there.
 */
#include "screens/order/KVSymbolDrag.h"

#include <QCborArray>
#include <QCborValue>
#include <QMimeData>

#include <climits>

QMimeData* kvSymbolDragData(const QList<int>& rows) {
    QCborArray array;
    for (int row : rows)
        array.append(qint64(row));
    auto* data = new QMimeData;
    data->setData(kKVSymbolPasteBoardType, QCborValue(array).toCbor());
    return data;
}

QList<int> kvSymbolDragRows(const QMimeData* data) {
    if (!data || !data->hasFormat(kKVSymbolPasteBoardType)) return {};
    const QCborValue value = QCborValue::fromCbor(data->data(kKVSymbolPasteBoardType));
    if (!value.isArray()) return {};
    QList<int> rows;
    for (const QCborValue& item : value.toArray()) {
        // One bad item empties the whole result rather than dropping just that row.
        if (!item.isInteger() || item.toInteger() < 0 || item.toInteger() > INT_MAX) return {};
        rows.append(int(item.toInteger()));
    }
    return rows;
}
