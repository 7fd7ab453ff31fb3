/*
 * Sets up a compact, row-selecting table and adds three things: a hover band, panel activation on
 * click, and refitting of content-sized columns after insertions. Pointer moves and leaves update
 * hoverRow_, repaint the old and new rows, and emit hoverRowChanged; paintEvent lays the band
 * under the cells. setModel hooks the model's rowsInserted signal to a queued fitContentColumns
 * call, and fitPending_ collapses a burst of insertions into one refit.
 */
#include "widgets/KVTableView.h"

#include "shell/KVChildView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

KVTableView::KVTableView(QWidget* parent) : QTableView(parent) {
    // Tracking delivers move events without a button held, which the hover band needs.
    setMouseTracking(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(false);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
}

void KVTableView::setModel(QAbstractItemModel* model) {
    if (this->model()) disconnect(this->model(), &QAbstractItemModel::rowsInserted, this, nullptr);
    QTableView::setModel(model);
    if (!model) return;
    // Once per burst of insertions, after they are all in.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (fitPending_) return;
        fitPending_ = true;
        // The call is queued so it runs once control returns to the event loop, after every
        // insertion of the burst has landed.
        QMetaObject::invokeMethod(this, &KVTableView::fitContentColumns, Qt::QueuedConnection);
    });
}

void KVTableView::fitContentColumns() {
    fitPending_ = false;
    QHeaderView* header = horizontalHeader();
    const int last = header->count() - 1;
    for (int column = 0; column < header->count(); ++column)
        if (header->sectionResizeMode(column) == QHeaderView::ResizeToContents && !isColumnHidden(column) &&
            !(column == last && header->stretchLastSection()))
            resizeColumnToContents(column);
}

void KVTableView::mouseMoveEvent(QMouseEvent* event) {
    setHoverRow(rowAt(event->position().toPoint().y()));
    QTableView::mouseMoveEvent(event);
}

void KVTableView::leaveEvent(QEvent* event) {
    setHoverRow(-1);
    QTableView::leaveEvent(event);
}

void KVTableView::mousePressEvent(QMouseEvent* event) {
    // A click in a table raises its panel, as a click anywhere else in it does.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* panel = qobject_cast<KVChildView*>(w)) {
            // Only the nearest enclosing panel is told, and only when it is not already active and
            // has a delegate.
            if (!panel->isActive() && panel->delegate()) panel->delegate()->childViewDidBecomeActive(panel);
            break;
        }
    QTableView::mousePressEvent(event);
}

void KVTableView::paintEvent(QPaintEvent* event) {
    // The row-count check ignores a hover row left over after rows were removed.
    if (hoverRow_ >= 0 && model() && hoverRow_ < model()->rowCount(rootIndex())) {
        // The hover mark under the cells: a light band across the row.
        QPainter painter(viewport());
        const int y = rowViewportPosition(hoverRow_);
        // The band is painted before the base class draws the cells, so cell backgrounds and text
        // go on top of it.
        painter.fillRect(QRect(0, y, viewport()->width(), rowHeight(hoverRow_)), QColor(0xE8, 0xF0, 0xFA));
    }
    QTableView::paintEvent(event);
}

void KVTableView::setHoverRow(int row) {
    if (row == hoverRow_) return;
    const int old = hoverRow_;
    hoverRow_ = row;
    repaintRow(old); // the old row loses its mark, the new one gains it
    repaintRow(row);
    emit hoverRowChanged(row);
}

void KVTableView::repaintRow(int row) {
    if (row < 0) return;
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}
