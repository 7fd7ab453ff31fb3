/*
 * Table model for the user's conditional orders. Rows are not copied: orderAt reads the data
 * center's triggers list on every call, and only the row count rows_ is fixed at reload. reload
 * also builds rowsByCode_, which applyPrices uses to mark the Current cell of each row whose stock
 * got a price push. Pushed current and close prices are kept in quotes_ by code for display and
 * colouring, and KVQuoteFreshness may replace a stale Current cell.
 */
#include "screens/triggers/KVTriggerOrdersTableModel.h"

#include "market/KLTradingData.h"
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "support/KLNumberFormat.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVQuoteFreshness.h"
#include "widgets/KVRowButtonDelegate.h"
#include "widgets/KVTheme.h"

namespace {

// Text colours for the Direction column: kSellColor for sell orders, kBuyColor for the rest.
const QColor kBuyColor = QColor::fromRgbF(0.25f, 0.51f, 0.76f);
const QColor kSellColor = QColor::fromRgbF(0.84f, 0.5f, 0.16f);

// Text columns are left-aligned and numeric columns right-aligned, in both the cells and the
// header.
bool leftAligned(int column) {
    using M = KVTriggerOrdersTableModel;
    return column == M::Code || column == M::Name || column == M::Direction || column == M::Status ||
           column == M::Action;
}

} // namespace

// The model registers with quote freshness and counts its rows at once, so it can be shown before
// any push arrives.
KVTriggerOrdersTableModel::KVTriggerOrdersTableModel(QObject* parent) : KVTableModel(parent) {
    KVQuoteFreshness::shared().watch(this);
    reload();
}

QList<KLOrderRef> KVTriggerOrdersTableModel::triggers() {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    return user ? user->triggers() : QList<KLOrderRef>();
}

// A row must fall inside both the current list and rows_. If the list grew since the last reload,
// the extra orders stay hidden until the next reload, and any row out of range gives null.
KLOrderRef KVTriggerOrdersTableModel::orderAt(int row) const {
    const QList<KLOrderRef> list = triggers();
    return row >= 0 && row < list.size() && row < rows_ ? list[row] : nullptr;
}

QStringList KVTriggerOrdersTableModel::codes() const {
    return rowsByCode_.keys();
}

// Rows are grouped by code. For example, codes A, B, A give {A: [0, 2], B: [1]}, so one price push
// for A marks rows 0 and 2.
void KVTriggerOrdersTableModel::reload() {
    const QList<KLOrderRef> list = triggers();
    QHash<QString, QList<int>> rowsByCode;
    for (int row = 0; row < list.size(); ++row)
        rowsByCode[list[row]->code()].append(row);
    flushChanges();
    beginResetModel();
    rows_ = int(list.size());
    rowsByCode_ = std::move(rowsByCode);
    endResetModel();
}

// Only codes that are on screen and have a record carrying a Price are kept. Each of their rows
// has just its Current column marked, and the result is true when at least one code matched.
bool KVTriggerOrdersTableModel::applyPrices(const QVariantMap& records) {
    bool touched = false;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const auto found = rowsByCode_.constFind(it.key());
        if (found == rowsByCode_.cend()) continue;
        const KLPriceRecordRef record = it.value().value<KLPriceRecordRef>();
        if (!record || !record->has(KLPriceRecord::Price)) continue;
        quotes_.insert(it.key(), {int32_t(record->current), int32_t(record->close)});
        for (int row : *found)
            noteRowChanged(row, Current, Current);
        touched = true;
    }
    return touched;
}

int KVTriggerOrdersTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int KVTriggerOrdersTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The Current column stays empty until a quote for the code arrives. Expiry is shown as a local
// date, and is empty when the order has no valid expiry.
QVariant KVTriggerOrdersTableModel::display(const KLOrder& order, int column) const {
    switch (column) {
    case Code:
        return order.code();
    case Name:
        return kvStockName(order);
    case Direction:
        return order.directionString();
    case Condition:
        return order.triggerDesc();
    case Current: {
        const auto quote = quotes_.constFind(order.code());
        return quote == quotes_.cend() ? QString() : kvPriceText(quote->current);
    }
    case Price:
        return kvPriceText(order.price());
    case Quantity:
        return kvQuantityText(order.quantity());
    case Expiry:
        return order.triggerExpired().isValid()
                   ? order.triggerExpired().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"))
                   : QString();
    case Status:
        return order.statusText();
    default:
        return {};
    }
}

// Only four roles get past the first filter. In the Current column, a stale cell from
// KVQuoteFreshness takes priority, and it is also the only source of tooltips.
QVariant KVTriggerOrdersTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return QVariant((leftAligned(column) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole &&
        role != KVRowButtonDelegate::kButtonTagsRole)
        return {};
    const KLOrderRef order = orderAt(index.row());
    if (!order) return {};
    if (column == Current) {
        // A price that stopped while the market trades is greyed, with its age.
        const QVariant stale = KVQuoteFreshness::shared().staleCell(order->code(), role);
        if (stale.isValid() || role == Qt::ToolTipRole) return stale;
    }
    if (role == Qt::ToolTipRole) return {};
    if (role == KVRowButtonDelegate::kButtonTagsRole) {
        if (column != Action) return {};
        // A condition that has fired can no longer be changed, only deleted.
        return order->triggerState() == 0 ? QVariantList{kEditTag, kDeleteTag} : QVariantList{kDeleteTag};
    }
    if (role == Qt::DisplayRole) return display(*order, column);
    if (column == Direction) return order->isSell() ? kSellColor : kBuyColor;
    if (column == Current) {
        const auto quote = quotes_.constFind(order->code());
        // With no close price, the cell gets no colour. Otherwise the difference picks it: for
        // example, current 1050 and close 1000 pass 50 to textColorForValue.
        if (quote != quotes_.cend() && quote->close != 0)
            return KVTheme::textColorForValue(int64_t(quote->current) - int64_t(quote->close));
    }
    return {};
}

QVariant KVTriggerOrdersTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant((leftAligned(section) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case Code:
        return tr("代码");
    case Name:
        return tr("名称");
    case Direction:
        return tr("方向");
    case Condition:
        return tr("触发条件");
    case Current:
        return tr("现价");
    case Price:
        return tr("委托价");
    case Quantity:
        return tr("数量");
    case Expiry:
        return tr("有效期至");
    case Status:
        return tr("状态");
    case Action:
        return tr("操作");
    default:
        return {};
    }
}
