/*
 * Draws and drives the watchlist table: a separator under each visible row, a two-pixel mark in
 * the gap where a drop would go, and drags whose pasteboard and drop decisions are left to the
 * drag delegate. A drag starts in startDrag with the selected rows. Each drag enter or move asks
 * the delegate through validate, and a drop asks it again before the delegate takes it. dropRow_
 * is shared by the drag handlers and paintEvent. clickedRow_ is set by a context menu and cleared
 * by a left press.
 */
#include "screens/watchlist/KVFavoriteStocksTableView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kSeparator(0xE6, 0xE9, 0xED);
const QColor kDropMark(0x3D, 0x86, 0xCF);

} // namespace

KVFavoriteStocksTableView::KVFavoriteStocksTableView(QWidget* parent) : KVTableView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    // In a scroll area, drops arrive at the viewport, so the viewport must accept them as well as
    // the view.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false); // the mark between rows is drawn here
}

int KVFavoriteStocksTableView::proposedRowAt(const QPoint& point) const {
    const int rows = model() ? model()->rowCount() : 0;
    const int row = rowAt(point.y());
    // Above the first row the gap is 0; below the last row, or in an empty table, it is the row
    // count. Example: with 20-pixel rows and row 3 starting at y 60, y 69 gives 3 and y 70 gives
    // 4.
    if (row < 0) return point.y() < 0 ? 0 : rows;
    // The lower half of a row points at the gap below it.
    return point.y() >= rowViewportPosition(row) + rowHeight(row) / 2 ? row + 1 : row;
}

void KVFavoriteStocksTableView::startDrag(Qt::DropActions) {
    // Without a delegate nothing can write the pasteboard, so no drag starts.
    if (!dragDelegate_ || !selectionModel()) return;
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty()) return;
    QMimeData* mime = dragDelegate_->tableViewWriteRowsWithIndexes(rows);
    if (!mime) return;
    // The rows stay where they are whatever the target answers: a reorder is done by the drop here.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec blocks until the drag ends. Clearing the mark afterwards keeps it from outliving the
    // drag.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    setDropRow(-1);
}

void KVFavoriteStocksTableView::validate(QDragMoveEvent* event) {
    // row is passed by reference: the delegate may move it, and the mark is drawn at the row it
    // returns.
    int row = proposedRowAt(event->position().toPoint());
    const Qt::DropAction action =
        dragDelegate_ ? dragDelegate_->tableViewValidateDrop(event->source(), event->mimeData(), row)
                      : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        setDropRow(-1);
        event->ignore();
        return;
    }
    setDropRow(row);
    event->setDropAction(action);
    event->accept();
}

void KVFavoriteStocksTableView::dragEnterEvent(QDragEnterEvent* event) {
    validate(event);
}

void KVFavoriteStocksTableView::dragMoveEvent(QDragMoveEvent* event) {
    validate(event);
}

void KVFavoriteStocksTableView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropRow(-1);
    event->accept();
}

void KVFavoriteStocksTableView::dropEvent(QDropEvent* event) {
    int row = proposedRowAt(event->position().toPoint());
    bool accepted = false;
    // The drop is validated again so that the delegate takes it at the row as adjusted by the
    // validation, not the raw proposed one.
    if (dragDelegate_ &&
        dragDelegate_->tableViewValidateDrop(event->source(), event->mimeData(), row) != Qt::IgnoreAction)
        accepted = dragDelegate_->tableViewAcceptDrop(event->source(), event->mimeData(), row);
    setDropRow(-1);
    if (accepted) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void KVFavoriteStocksTableView::contextMenuEvent(QContextMenuEvent* event) {
    // A menu opened from the keyboard is over no row; -1 makes the controller fall back to the
    // current row.
    clickedRow_ = event->reason() == QContextMenuEvent::Mouse ? rowAt(event->pos().y()) : -1;
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

void KVFavoriteStocksTableView::mousePressEvent(QMouseEvent* event) {
    // A left press ends the context menu's claim on a row, so later menu actions use the current
    // row.
    if (event->button() == Qt::LeftButton) clickedRow_ = -1;
    KVTableView::mousePressEvent(event);
}

void KVFavoriteStocksTableView::paintEvent(QPaintEvent* event) {
    KVTableView::paintEvent(event);
    if (!model()) return;
    QPainter painter(viewport());
    const int rows = model()->rowCount();
    const int width = viewport()->width();
    // rowAt(0) is -1 when no row is at the top of the viewport, and drawing then starts from row
    // 0.
    const int first = std::max(0, rowAt(0));
    for (int row = first; row < rows; ++row) {
        const int top = rowViewportPosition(row);
        // Rows below the visible area are not drawn.
        if (top > viewport()->height()) break;
        const int bottom = top + rowHeight(row) - 1;
        painter.setPen(kSeparator);
        painter.drawLine(0, bottom, width, bottom);
    }
    if (dropRow_ >= 0) {
        // The gap after the last row is drawn at that row's bottom edge; in an empty table it is
        // drawn at the top.
        const int y = dropRow_ < rows ? rowViewportPosition(dropRow_)
                                      : (rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0);
        painter.setPen(QPen(kDropMark, 2));
        painter.drawLine(0, y, width, y);
    }
}

void KVFavoriteStocksTableView::setDropRow(int row) {
    // Repaints only when the mark actually moves.
    if (row == dropRow_) return;
    dropRow_ = row;
    viewport()->update();
}
