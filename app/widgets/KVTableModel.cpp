#include "widgets/KVTableModel.h"

#include <algorithm>

KVTableModel::KVTableModel(QObject* parent) : QAbstractTableModel(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kMinimumRepaintMs);
    connect(&timer_, &QTimer::timeout, this, &KVTableModel::flushChanges);
}

void KVTableModel::noteRowChanged(int row) {
    if (row < 0) return;
    firstDirty_ = firstDirty_ < 0 ? row : std::min(firstDirty_, row);
    lastDirty_ = std::max(lastDirty_, row);
    schedule();
}

void KVTableModel::noteAllChanged() {
    const int rows = rowCount();
    if (rows == 0) return;
    firstDirty_ = 0;
    lastDirty_ = rows - 1;
    schedule();
}

void KVTableModel::schedule() {
    if (!timer_.isActive()) timer_.start();
}

void KVTableModel::flushChanges() {
    timer_.stop();
    if (firstDirty_ < 0) return;
    const int rows = rowCount();
    const int columns = columnCount();
    const int first = firstDirty_;
    const int last = std::min(lastDirty_, rows - 1);
    firstDirty_ = lastDirty_ = -1;
    if (first > last || columns == 0) return;
    emit dataChanged(index(first, 0), index(last, columns - 1));
}
