/*
 * Sets up a non-editable, header-less list that stays hidden until showBelow() places it under its
 * field; clicks are passed on as chosen(row), and Up and Down go through moveSelection().
 */
#include "screens/order/KVDropDownList.h"

#include <QHeaderView>

#include <algorithm>

KVDropDownList::KVDropDownList(QWidget* parent) : KVTableView(parent) {
    // Never taking focus lets typing carry on in the field the list hangs under.
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
    hide();
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit chosen(index.row());
    });
}

void KVDropDownList::showBelow(QWidget* anchor, int width) {
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0 || !anchor) {
        hide();
        return;
    }
    // Example: 12 rows give min(12, 8) = 8 rows of height plus the frame on both sides; the rest
    // scroll.
    const int height = std::min(rows, kMaximumRows) * kRowHeight + 2 * frameWidth();
    // The anchor's bottom-left corner in the parent's coordinates, which is where the list's own
    // geometry is measured.
    const QPoint below = anchor->mapTo(parentWidget(), QPoint(0, anchor->height()));
    setGeometry(below.x(), below.y(), width, height);
    show();
    raise();
}

void KVDropDownList::moveSelection(int delta, QWidget* anchor, int width) {
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0) return;
    // With nothing selected, selectedRow() is -1, so Down selects row 0 and Up is clamped to row 0
    // as well.
    const int row = std::clamp(selectedRow() + delta, 0, rows - 1);
    if (!isVisible()) showBelow(anchor, width);
    selectRow(row);
    scrollTo(model()->index(row, 0));
}

int KVDropDownList::selectedRow() const {
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    // Single selection, so the first selected row is the only one.
    return rows.isEmpty() ? -1 : rows.first().row();
}
