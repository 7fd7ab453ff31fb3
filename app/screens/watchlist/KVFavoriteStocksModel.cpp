/*
 * Table model over an ordered list of stock symbols held in rows_. The list is changed only
 * through resetRows, appendRow, removeRowAt and moveRowTo, each wrapping its change in Qt's begin
 * and end notifications after flushChanges. Cell values are read from the symbol at drawing time,
 * and repaints are asked for through noteCodesChanged. It is driven by the price alert monitor's
 * mark changes and registered with quote freshness, which may grey stale figure cells.
 */
#include "screens/watchlist/KVFavoriteStocksModel.h"

#include "screens/alerts/KVPriceAlertMonitor.h"
#include "widgets/KVFormatters.h"
#include "widgets/KVQuoteFreshness.h"
#include "widgets/KVTheme.h"

#include <QSet>

// The connection is made only if a monitor is active when the model is built; a monitor that
// starts later is not connected.
KVFavoriteStocksModel::KVFavoriteStocksModel(QObject* parent) : KVTableModel(parent) {
    // The bell of a price alert in the name cell follows the monitor.
    if (KVPriceAlertMonitor* monitor = KVPriceAlertMonitor::activeMonitor())
        connect(monitor, &KVPriceAlertMonitor::markChanged, this,
                [this](const QString& code) { noteCodesChanged({code}); });
    KVQuoteFreshness::shared().watch(this);
}

int KVFavoriteStocksModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int KVFavoriteStocksModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The figure columns are PriceColumn and every column after it in the enum, and the comparisons
// below rely on that order.
QVariant KVFavoriteStocksModel::data(const QModelIndex& index, int role) const {
    const KLSymbolRef symbol = symbolAt(index.row());
    if (!symbol) return {};
    const int column = index.column();
    // A stock without a quote yet shows no figures rather than zeros.
    const bool quoted = symbol->price() != 0;
    // Unquoted stocks skip the freshness check, since their figure cells are blank anyway.
    if (column >= PriceColumn && quoted) {
        // A price that stopped while the market trades is greyed, with its age.
        const QVariant stale = KVQuoteFreshness::shared().staleCell(symbol->code(), role);
        if (stale.isValid()) return stale;
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case CodeColumn:
            return symbol->code();
        case NameColumn:
            return symbol->name();
        case PriceColumn:
            return quoted ? kvPriceText(symbol->price()) : QString();
        case ChangeColumn:
            return quoted ? kvPriceChangeText(symbol->change()) : QString();
        case PercentColumn:
            return quoted ? kvPricePercentText(symbol->percentChange()) : QString();
        default:
            return {};
        }
    case Qt::ForegroundRole:
        if (column >= PriceColumn) return KVTheme::textColorForValue(symbol->change());
        return {};
    case Qt::TextAlignmentRole:
        if (column >= PriceColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DecorationRole:
        if (column == NameColumn)
            if (const QIcon mark = KVPriceAlertMonitor::markIcon(symbol->code()); !mark.isNull()) return mark;
        return {};
    // Outside the Name column, or when there is no alert mark, every cell shows the symbol's
    // description as its tooltip.
    case Qt::ToolTipRole:
        if (column == NameColumn)
            if (const QString mark = KVPriceAlertMonitor::markToolTip(symbol->code()); !mark.isEmpty())
                return mark;
        return symbol->description();
    default:
        return {};
    }
}

QVariant KVFavoriteStocksModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole)
        return int((section >= PriceColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case CodeColumn:
        return tr("代码");
    case NameColumn:
        return tr("名称");
    case PriceColumn:
        return tr("现价");
    case ChangeColumn:
        return tr("涨跌");
    case PercentColumn:
        return tr("涨跌幅");
    default:
        return {};
    }
}

// Each valid cell can be dragged.
Qt::ItemFlags KVFavoriteStocksModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// Linear search that returns the first row with the code, or -1 when no row has it.
int KVFavoriteStocksModel::rowOfCode(const QString& code) const {
    for (int row = 0; row < rows_.size(); ++row)
        if (rows_.at(row)->code() == code) return row;
    return -1;
}

// Compares symbol references in order. For example, the same symbols in a different order, or a
// list one longer, return false.
bool KVFavoriteStocksModel::shows(const QList<KLSymbolRef>& list) const {
    if (list.size() != rows_.size()) return false;
    for (int row = 0; row < rows_.size(); ++row)
        if (list.at(row) != rows_.at(row)) return false;
    return true;
}

void KVFavoriteStocksModel::resetRows(const QList<KLSymbolRef>& list) {
    flushChanges();
    beginResetModel();
    rows_ = list;
    endResetModel();
}

void KVFavoriteStocksModel::appendRow(const KLSymbolRef& symbol) {
    flushChanges();
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    rows_.append(symbol);
    endInsertRows();
}

void KVFavoriteStocksModel::removeRowAt(int row) {
    if (row < 0 || row >= rows_.size()) return;
    flushChanges();
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

// Moving row 1 to 3 passes destination 4 to beginMoveRows, and QList::move leaves the item at
// index 3. Moving row 3 to 1 passes 1. Indexes out of range, or equal from and to, change nothing.
void KVFavoriteStocksModel::moveRowTo(int from, int to) {
    if (from < 0 || from >= rows_.size() || to < 0 || to >= rows_.size() || from == to) return;
    flushChanges();
    // Qt names the place in the list before the move: past the destination when moving down.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    rows_.move(from, to);
    endMoveRows();
}

// Every row whose code is in the list is marked, including several rows that share one code.
void KVFavoriteStocksModel::noteCodesChanged(const QStringList& codes) {
    const QSet<QString> changed(codes.cbegin(), codes.cend());
    for (int row = 0; row < rows_.size(); ++row)
        if (changed.contains(rows_.at(row)->code())) noteRowChanged(row);
}
