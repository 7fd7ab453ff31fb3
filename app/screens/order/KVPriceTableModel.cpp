/*
 * Feeds the order panel's book to a table view. Each row's label, colours and text come from its
 * level index, the level's price and quantity, and the previous close. setOptions carries the
 * previous quantity and pointer column across updates so the flash and underline work. setOverCell
 * moves the underline, setHasRows empties or restores the table, and data defers to the shared
 * quote-freshness tracker for greyed cells.
 */
#include "screens/order/KVPriceTableModel.h"

#include "widgets/KVFormatters.h"
#include "widgets/KVQuoteFreshness.h"
#include "widgets/KVTheme.h"

#include <QColor>
#include <QFont>

namespace {

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

QColor labelColor(int index) {
    return index >= 1 ? rgb(0.98, 0.56, 0.26) : rgb(0.44, 0.68, 0.87);
}

QColor rowColor(int index) {
    if (index == 1) return rgb(1.0, 0.96, 0.84);
    if (index == -1) return rgb(0.86, 0.94, 1.0);
    if (index > 1) return rgb(1.0, 1.0, 0.95);
    return rgb(0.97, 0.98, 1.0);
}

// The flash of a quantity: grew or shrank since the previous update, nothing without one.
QColor quantityFlash(const SLPriceOption& option) {
    const uint64_t now = option.quantity(), before = option.oldQuantity();
    const KVTheme& theme = KVTheme::currentTheme();
    // A level that was 0 does not flash as grown, while any drop, even to 0, flashes as shrunk.
    // Equal quantities give an invalid colour, so the row background shows.
    if (now > before && before > 0) return theme.backgroundIncreaseColor();
    if (now < before) return theme.backgroundDecreaseColor();
    return {};
}

} // namespace

void KVPriceTableModel::setHasRows(bool hasRows) {
    // A reset is needed because the row count moves between 0 and kLevels; an unchanged value
    // skips it.
    if (hasRows == hasRows_) return;
    beginResetModel();
    hasRows_ = hasRows;
    endResetModel();
}

void KVPriceTableModel::setOptions(QList<SLPriceOption> options) {
    // A list of another size carries nothing over.
    if (options.size() == kLevels && options_.size() == kLevels) {
        for (int i = 0; i < kLevels; ++i) {
            options[i].setOldQuantity(options_.at(i).quantity());
            options[i].setOverColumn(options_.at(i).overColumn());
        }
    }
    options_ = std::move(options);
    noteAllChanged();
}

void KVPriceTableModel::setClosePrice(int32_t closePrice) {
    if (closePrice == closePrice_) return;
    closePrice_ = closePrice;
    noteAllChanged();
}

SLPriceOption* KVPriceTableModel::optionAt(int row) {
    return row >= 0 && row < options_.size() ? &options_[row] : nullptr;
}

int KVPriceTableModel::indexOfRow(int row) const {
    if (row >= 0 && row < options_.size()) return options_.at(row).index();
    // Without a level a row keeps its fixed index: rows 0 to 4 give 5 to 1, and rows 5 to 9 give
    // -1 to -5 (row 5: 4 - 5 = -1).
    return row < 5 ? 5 - row : 4 - row;
}

void KVPriceTableModel::setOverCell(int row, int column) {
    for (int i = 0; i < options_.size(); ++i) {
        // Only rows whose mark changes are noted, and a row of -1 clears every mark.
        const int over = i == row ? column : -1;
        if (options_[i].overColumn() == over) continue;
        options_[i].setOverColumn(over);
        noteRowChanged(i);
    }
}

KVPriceTableModel::KVPriceTableModel(QObject* parent) : KVTableModel(parent) {
    KVQuoteFreshness::shared().watch(this);
}

int KVPriceTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !hasRows_ ? 0 : kLevels;
}

int KVPriceTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant KVPriceTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row();
    const int column = index.column();
    const int level = indexOfRow(row);
    const SLPriceOption* option = row < options_.size() ? &options_.at(row) : nullptr;
    // A stale value wins for every role, so a greyed level shows none of the colours below; labels
    // are never greyed.
    if (option && column != kLabelColumn) {
        // Levels that stopped while the market trades are greyed, with their age.
        const QVariant stale = KVQuoteFreshness::shared().staleCell(code_, role);
        if (stale.isValid()) return stale;
    }
    switch (role) {
    case Qt::DisplayRole:
        // Labels come from the index alone, so they show before any level arrives.
        if (column == kLabelColumn) return SLPriceOption(level, 0, 0).indexString();
        if (!option) return {};
        if (column == kPriceColumn) return kvPriceText(option->price());
        return kvShortQuantityText(option->quantity());
    case Qt::ForegroundRole:
        if (column == kLabelColumn) return labelColor(level);
        // The subtraction is taken in 64 bits so the difference cannot overflow.
        if (column == kPriceColumn)
            return option ? KVTheme::textColorForValue(int64_t(option->price()) - closePrice_) : QVariant();
        return rgb(0.33, 0.33, 0.33);
    case Qt::BackgroundRole:
        if (column == kQuantityColumn && option) {
            const QColor flash = quantityFlash(*option);
            if (flash.isValid()) return flash;
        }
        return rowColor(level);
    case Qt::TextAlignmentRole:
        return column == kLabelColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                      : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        if (option && option->overColumn() == column) {
            QFont font;
            font.setUnderline(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}
