/*
 * Holds the search drop-down's stocks as a two-column table. setOptions swaps the whole list, and
 * each row shows a code and a name.
 */
#include "screens/watchlist/KVStockOptionsModel.h"

KVStockOptionsModel::KVStockOptionsModel(QObject* parent) : KVTableModel(parent) {}

int KVStockOptionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(options_.size());
}

int KVStockOptionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KVStockOptionsModel::data(const QModelIndex& index, int role) const {
    const KLStockRef stock = stockAt(index.row());
    if (!stock || role != Qt::DisplayRole) return {};
    // Any column other than the code column shows the name.
    return index.column() == CodeColumn ? stock->code() : stock->name();
}

void KVStockOptionsModel::setOptions(const QList<KLStockRef>& options) {
    flushChanges();
    // A model reset replaces the whole list at once, rather than inserting or removing single
    // rows.
    beginResetModel();
    options_ = options;
    endResetModel();
}
