/*
 * Filters the given orders with matches and keeps them in the given order. data answers the shared
 * leading columns through kvRecordCell and handles the fill, status and action columns itself. It
 * also hands out the whole order through OrderRole, which the action delegate reads.
 */
#include "screens/trades/KVOrdersTableModel.h"

#include "screens/trades/KVTradeCells.h"
#include "widgets/KVFormatters.h"

KVOrdersTableModel::KVOrdersTableModel(QObject* parent) : KVTableModel(parent) {}

bool KVOrdersTableModel::matches(const KLOrder& order, int filter) {
    switch (filter) {
    case Successed:
        // Status 1 with 300 filled counts as filled. Status 1 with 0 filled, or status 0 or below,
        // counts as pending. Status 2 appears only under All, and any filter value other than 1 or
        // 2 keeps every order.
        return order.status() == 1 && order.successQuantity() != 0;
    case Processing:
        return order.status() < 1 || (order.status() == 1 && order.successQuantity() == 0);
    default:
        return true;
    }
}

void KVOrdersTableModel::setOrders(const QList<KLOrderRef>& orders, int filter) {
    QList<KLOrderRef> kept;
    for (const KLOrderRef& order : orders)
        if (order && matches(*order, filter)) kept.append(order);
    filter_ = filter;

    // The same orders in the same places (a push that changed a status or a price): the rows stay,
    // so the selection and the scroll position do too.
    bool sameRows = kept.size() == orders_.size();
    // Row identity is the order ID at each position: [A, B] replaced by new objects for A and B
    // keeps the rows, while [A, B] becoming [B, A] or [A] resets the model.
    for (qsizetype i = 0; sameRows && i < kept.size(); ++i)
        sameRows = kept[i]->orderID() == orders_[i]->orderID();
    if (sameRows) {
        orders_ = kept;
        noteAllChanged();
        return;
    }
    flushChanges();
    beginResetModel();
    orders_ = kept;
    endResetModel();
}

KLOrderRef KVOrdersTableModel::orderAt(int row) const {
    return row >= 0 && row < orders_.size() ? orders_[row] : nullptr;
}

int KVOrdersTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(orders_.size());
}

int KVOrdersTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KVOrdersTableModel::data(const QModelIndex& index, int role) const {
    const KLOrderRef order = orderAt(index.row());
    if (!order) return {};
    const int column = index.column();
    // OrderRole is checked before the column, so every cell of a row yields its order.
    if (role == OrderRole) return QVariant::fromValue(order);
    // Leading columns go to kvRecordCell, and showsDate_ adds the date to the time.
    if (column < kRecordColumnCount) return kvRecordCell(*order, column, role, showsDate_);
    switch (role) {
    case Qt::DisplayRole:
        if (column == Filled) return kvQuantityText(order->successQuantity());
        if (column == Status) return order->statusText();
        return {};
    case Qt::TextAlignmentRole:
        if (column == Filled) return int(Qt::AlignRight | Qt::AlignVCenter);
        // Status and Action cells are centred, and the Action cell shows no text of its own.
        return int(Qt::AlignCenter);
    case Qt::ToolTipRole:
        if (column == Status && !order->errorMessage().isEmpty()) return order->errorMessage();
        return {};
    default:
        return {};
    }
}

QVariant KVOrdersTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
        return tr("价格");
    case Quantity:
        return tr("数量");
    case Filled:
        return tr("成交数量");
    case Status:
        return tr("状态");
    case Action:
        return tr("操作");
    default:
        return {};
    }
}
