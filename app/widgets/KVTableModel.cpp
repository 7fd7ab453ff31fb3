/*
 * Gathers cell changes into one bounding block of rows and columns and announces it with a single
 * dataChanged. That happens when a single-shot 33 ms timer fires or when flushChanges is called.
 * All four dirty bounds are -1 while nothing is pending.
 */
#include "widgets/KVTableModel.h"

#include <algorithm>
#include <climits>

KVTableModel::KVTableModel(QObject* parent) : QAbstractTableModel(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kMinimumRepaintMs);
    connect(&timer_, &QTimer::timeout, this, &KVTableModel::flushChanges);
}

void KVTableModel::noteRowChanged(int row) {
    // INT_MAX stands for the last column and is clamped when the batch is flushed.
    noteRowChanged(row, 0, INT_MAX);
}

void KVTableModel::noteRowChanged(int row, int firstColumn, int lastColumn) {
    if (row < 0 || firstColumn < 0 || lastColumn < firstColumn) return;
    // Changes to rows 3 and 10 within one batch become the single range 3–10, so the rows in
    // between repaint too.
    firstDirty_ = firstDirty_ < 0 ? row : std::min(firstDirty_, row);
    lastDirty_ = std::max(lastDirty_, row);
    firstDirtyColumn_ = firstDirtyColumn_ < 0 ? firstColumn : std::min(firstDirtyColumn_, firstColumn);
    lastDirtyColumn_ = std::max(lastDirtyColumn_, lastColumn);
    schedule();
}

void KVTableModel::noteAllChanged() {
    const int rows = rowCount();
    if (rows == 0) return;
    firstDirty_ = 0;
    lastDirty_ = rows - 1;
    firstDirtyColumn_ = 0;
    lastDirtyColumn_ = INT_MAX;
    schedule();
}

void KVTableModel::schedule() {
    // Later marks do not restart the timer, so a steady stream of changes still flushes every 33
    // ms.
    if (!timer_.isActive()) timer_.start();
}

void KVTableModel::flushChanges() {
    timer_.stop();
    if (firstDirty_ < 0) return;
    const int rows = rowCount();
    const int columns = columnCount();
    const int first = firstDirty_;
    // The range is clamped to the current row count, so rows removed since they were marked are
    // dropped. An empty model gives last = -1, and nothing is sent.
    const int last = std::min(lastDirty_, rows - 1);
    const int firstColumn = firstDirtyColumn_;
    const int lastColumn = std::min(lastDirtyColumn_, columns - 1);
    // The bounds are reset before emitting, so a slot that marks again starts a new batch.
    firstDirty_ = lastDirty_ = firstDirtyColumn_ = lastDirtyColumn_ = -1;
    if (first > last || firstColumn > lastColumn) return;
    emit dataChanged(index(first, firstColumn), index(last, lastColumn));
}
