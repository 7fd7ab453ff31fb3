/*
 * Lists the common quantities followed by one settings entry, so the row count is always one more
 * than the number of quantities.
 */
#include "screens/order/KVQuantityListModel.h"

#include "widgets/KVFormatters.h"

void KVQuantityListModel::setQuantities(const QList<uint64_t>& quantities) {
    beginResetModel();
    quantities_ = quantities;
    endResetModel();
}

int KVQuantityListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(quantities_.size()) + 1;
}

int KVQuantityListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant KVQuantityListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    // The extra last row is the settings entry; every other row formats its quantity.
    if (isSettingsRow(index.row())) return tr("设置常用数量");
    return kvQuantityText(quantities_.at(index.row()));
}
