#pragma once
// Base of the panels' table models: changes are marked as they arrive and announced to the views
// at most 30 times a second (one dataChanged over the rows touched), so a stream of price updates
// costs one repaint per frame however many arrive. Structural changes (rows added or removed) use
// the usual begin/end calls and are announced at once.

#include <QAbstractTableModel>
#include <QTimer>

class KVTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kMinimumRepaintMs = 33;

    explicit KVTableModel(QObject* parent = nullptr);

    // The row's cells changed; announced with the next batch.
    void noteRowChanged(int row);
    // Only those columns of the row changed (a live price): the batch covers the columns touched,
    // so the views repaint no more than that.
    void noteRowChanged(int row, int firstColumn, int lastColumn);
    // Every row changed (a colour convention, a language, a reload in place).
    void noteAllChanged();
    // Announces what is marked now, without waiting (tests, before a structural change).
    void flushChanges();

private:
    void schedule();

    int firstDirty_ = -1;
    int lastDirty_ = -1;
    int firstDirtyColumn_ = -1;
    int lastDirtyColumn_ = -1; // INT_MAX: to the last column
    QTimer timer_;
};
