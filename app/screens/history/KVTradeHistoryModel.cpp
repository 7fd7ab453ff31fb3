/*
 * Shows a list of trade references as a flat seven-column table: setTrades replaces the whole list
 * in one model reset, and data() reads each cell from the trade of the row, formatting times,
 * prices, quantities and amounts as text.
 */
#include "screens/history/KVTradeHistoryModel.h"

#include "support/KLNumberFormat.h"
#include "widgets/KVFormatters.h"

namespace {

QString timeText(const QDateTime& date) {
    // An invalid date gives an empty cell rather than a made-up time; valid ones are shown in
    // local time.
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString();
}

} // namespace

KVTradeHistoryModel::KVTradeHistoryModel(QObject* parent) : KVTableModel(parent) {}

void KVTradeHistoryModel::setTrades(const QList<KLTradeRef>& trades) {
    beginResetModel();
    trades_ = trades;
    endResetModel();
}

int KVTradeHistoryModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(trades_.size());
}

int KVTradeHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KVTradeHistoryModel::data(const QModelIndex& index, int role) const {
    // A row past the end of the list, which can be asked for while a view catches up with a reset,
    // gives an empty cell.
    if (!index.isValid() || index.row() >= trades_.size()) return {};
    const KLTrade& trade = *trades_.at(index.row());
    if (role == Qt::TextAlignmentRole) {
        // The three numeric columns are right-aligned so their digits line up; the text columns
        // stay left-aligned.
        const bool number = index.column() == Price || index.column() == Quantity || index.column() == Amount;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Time:
        return timeText(trade.date());
    case Code:
        return trade.code();
    case Name:
        return trade.name();
    case Direction:
        return trade.directionString();
    case Price:
        return kvPriceText(trade.price());
    case Quantity:
        return kvQuantityText(trade.quantity());
    // Example: a price of 12340 with 500 shares gives 12340 × 500 / 1000 = 6170. The formula is
    // the one the confirm sheet's totalText uses, in double as there.
    case Amount:
        // Thousandths of a dollar: the price is.
        return kvString(double(trade.price()) * double(trade.quantity()) / 1000.0);
    default:
        return {};
    }
}

QVariant KVTradeHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Time:
        return tr("成交时间");
    case Code:
        return tr("代码");
    case Name:
        return tr("名称");
    case Direction:
        return tr("买卖");
    case Price:
        return tr("成交价");
    case Quantity:
        return tr("成交数量");
    case Amount:
        return tr("成交金额");
    default:
        return {};
    }
}
