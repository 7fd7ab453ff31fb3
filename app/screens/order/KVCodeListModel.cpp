/*
 * Lists stocks, or, when there are none, one row holding the empty message. stockAt() returning
 * null marks that row, so data() greys its text and flags() keeps it from being selected.
 */
#include "screens/order/KVCodeListModel.h"

#include <QColor>

void KVCodeListModel::setStocks(const QList<KLStockRef>& stocks, const QString& emptyMessage) {
    beginResetModel();
    stocks_ = stocks;
    // The message is only kept for an empty list, so a list with stocks never grows an extra row.
    message_ = stocks.isEmpty() ? emptyMessage : QString();
    endResetModel();
}

KLStockRef KVCodeListModel::stockAt(int row) const {
    return row >= 0 && row < stocks_.size() ? stocks_.at(row) : nullptr;
}

int KVCodeListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // With no stocks and no message the list has no rows, so KVDropDownList::showBelow hides
    // instead of opening; with a message it has exactly one row.
    return stocks_.isEmpty() ? (message_.isEmpty() ? 0 : 1) : int(stocks_.size());
}

int KVCodeListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant KVCodeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const KLStockRef stock = stockAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return stock ? stock->code() + QStringLiteral("  ") + stock->name() : message_;
    case Qt::ForegroundRole:
        if (!stock) return QColor(0x80, 0x80, 0x80);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags KVCodeListModel::flags(const QModelIndex& index) const {
    if (!stockAt(index.row())) return Qt::ItemIsEnabled; // the message is read, never chosen
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
