/*
 * Presents a list of order references as a flat table, with one row per order and one column per
 * Column value, rebuilt whole each time setOrders replaces the list. Every cell is display text:
 * local time, code, name, direction, formatted price and quantities, and status. Only the
 * horizontal header is labelled.
 */
#include "screens/history/KVOrderHistoryModel.h"

#include "widgets/KVFormatters.h"

namespace {

QString timeText(const QDateTime& date) {
    // An invalid date gives an empty cell, not a formatted placeholder.
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString();
}

} // namespace

KVOrderHistoryModel::KVOrderHistoryModel(QObject* parent) : KVTableModel(parent) {}

void KVOrderHistoryModel::setOrders(const QList<KLOrderRef>& orders) {
    // Resetting, rather than inserting rows, makes views drop their selection and rows along with
    // the old list.
    beginResetModel();
    orders_ = orders;
    endResetModel();
}

int KVOrderHistoryModel::rowCount(const QModelIndex& parent) const {
    // Child indexes get no rows, so views treat the model as a single level.
    return parent.isValid() ? 0 : int(orders_.size());
}

int KVOrderHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KVOrderHistoryModel::data(const QModelIndex& index, int role) const {
    // A row index past the end of a shortened list yields nothing instead of reading out of range.
    if (!index.isValid() || index.row() >= orders_.size()) return {};
    const KLOrder& order = *orders_.at(index.row());
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == Price || index.column() == Quantity || index.column() == Filled;
        // Every cell is centred vertically; only the price, quantity and filled columns sit on the
        // right.
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Time:
        return timeText(order.date());
    case Code:
        return order.code();
    case Name:
        return order.name();
    case Direction:
        return order.directionString();
    case Price:
        return kvPriceText(order.price());
    case Quantity:
        return kvQuantityText(order.quantity());
    case Filled:
        return kvQuantityText(order.successQuantity());
    case Status:
        return order.statusText();
    default:
        return {};
    }
}

QVariant KVOrderHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles return nothing, so the view falls back to its own defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Time:
        return tr("委托时间");
    case Code:
        return tr("代码");
    case Name:
        return tr("名称");
    case Direction:
        return tr("买卖");
    case Price:
        return tr("价格");
    case Quantity:
        return tr("数量");
    case Filled:
        return tr("已成交");
    case Status:
        return tr("状态");
    default:
        return {};
    }
}
