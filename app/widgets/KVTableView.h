#pragma once
// The table every panel shows its rows in: compact rows, a hover mark that follows the pointer from
// row to row, and a click that raises the panel the table is in. Cells come from a Qt item model;
// no widget is made per cell. Columns set to fit their contents follow rows added later too (Qt
// refits them only when the model is reset).

#include <QTableView>

class KVTableView : public QTableView {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 22;

    explicit KVTableView(QWidget* parent = nullptr);

    // The row under the pointer; -1 when none.
    int hoverRow() const { return hoverRow_; }

    void setModel(QAbstractItemModel* model) override;

signals:
    void hoverRowChanged(int row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHoverRow(int row);
    void repaintRow(int row);
    void fitContentColumns();

    int hoverRow_ = -1;
    bool fitPending_ = false;
};
