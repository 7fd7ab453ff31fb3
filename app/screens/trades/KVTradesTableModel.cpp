/*
 * Keeps the user's non-null trades in list order and shows them through kvRecordCell plus an
 * Amount column computed per row. setTrades turns an extended list into row insertions so the
 * existing rows stay.
 */
#include "screens/trades/KVTradesTableModel.h"

#include "screens/trades/KVTradeCells.h"
#include "support/KLNumberFormat.h"
#include "widgets/KVFormatters.h"

KVTradesTableModel::KVTradesTableModel(QObject* parent) : KVTableModel(parent) {}

void KVTradesTableModel::setTrades(const QList<KLTradeRef>& trades) {
    QList<KLTradeRef> kept;
    for (const KLTradeRef& trade : trades)
        if (trade) kept.append(trade);

    // Counts the leading trades whose IDs match, position by position. Both lists hold only
    // non-null trades.
    qsizetype common = 0;
    while (common < trades_.size() && common < kept.size() &&
           trades_[common]->tradeID() == kept[common]->tradeID())
        ++common;
    // If the shown list is [A, B, C] and the new one is [A, B, C, D, E], common is 3 and rows 3 to
    // 4 are inserted. A new list of [A, X] or [A, B] gives common below 3 and resets the model.
    // With nothing shown, common is 0 and every trade is inserted.
    if (common == trades_.size()) {
        // The shown trades are still first: the rest are new rows at the end.
        trades_ = kept.mid(0, common);
        noteAllChanged();
        if (kept.size() > common) {
            beginInsertRows({}, int(common), int(kept.size() - 1));
            trades_ = kept;
            endInsertRows();
        }
        return;
    }
    flushChanges();
    beginResetModel();
    trades_ = kept;
    endResetModel();
}

KLTradeRef KVTradesTableModel::tradeAt(int row) const {
    return row >= 0 && row < trades_.size() ? trades_[row] : nullptr;
}

int KVTradesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(trades_.size());
}

int KVTradesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KVTradesTableModel::data(const QModelIndex& index, int role) const {
    const KLTradeRef trade = tradeAt(index.row());
    if (!trade) return {};
    if (index.column() != Amount) return kvRecordCell(*trade, index.column(), role, showsDate_);
    // Amount is price divided by 1000 times quantity in double, so price 12345 and quantity 200
    // give 2469.
    if (role == Qt::DisplayRole) return kvString(double(trade->price()) / 1000.0 * double(trade->quantity()));
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant KVTradesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case Time:
        return tr("时间");
    case Code:
        return tr("代码");
    case Name:
        return tr("名称");
    case Direction:
        return tr("方向");
    case Price:
        return tr("成交价格");
    case Quantity:
        return tr("成交数量");
    case Amount:
        return tr("成交金额");
    default:
        return {};
    }
}
