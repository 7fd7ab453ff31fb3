#pragma once
// The watchlist's table: rows with a separator line, rows dragged out as a watchlist pasteboard,
// drops validated and taken by its drag delegate (the panel), and the row a context menu was asked
// for.

#include "widgets/KVTableView.h"

class QMimeData;

class KVFavoriteStocksDragDelegate {
public:
    virtual ~KVFavoriteStocksDragDelegate() = default;
    // The pasteboard of a drag of these rows; null refuses the drag.
    virtual QMimeData* tableViewWriteRowsWithIndexes(const QList<int>& rows) = 0;
    // The operation a drop from source at row (the gap above it; row count = below the last) would
    // have; the delegate may move row. IgnoreAction refuses.
    virtual Qt::DropAction tableViewValidateDrop(const QObject* source, const QMimeData* mime, int& row) = 0;
    // Takes the drop; false when refused.
    virtual bool tableViewAcceptDrop(const QObject* source, const QMimeData* mime, int row) = 0;
};

class KVFavoriteStocksTableView : public KVTableView {
    Q_OBJECT

public:
    explicit KVFavoriteStocksTableView(QWidget* parent = nullptr);

    void setDragDelegate(KVFavoriteStocksDragDelegate* delegate) { dragDelegate_ = delegate; }
    // The row the last context menu was asked over; -1 when none (or since the next left click).
    int clickedRow() const { return clickedRow_; }
    // The gap a drop at this viewport point goes into: the row below it, or the row count.
    int proposedRowAt(const QPoint& point) const;
    // Where the drop mark is drawn; -1 when no drop is on the way.
    int dropRow() const { return dropRow_; }

signals:
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void validate(QDragMoveEvent* event);
    void setDropRow(int row);

    KVFavoriteStocksDragDelegate* dragDelegate_ = nullptr;
    int clickedRow_ = -1;
    int dropRow_ = -1;
};
