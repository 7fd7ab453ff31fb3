#pragma once
// Base of the account statistics charts: a bar chart whose columns ("slots": the months of a year,
// the days of a month) divide the plot area evenly. A press anywhere in a column reports its slot,
// so a short or missing bar is as easy to pick as a tall one.

#include <QChartView>

class QCategoryAxis;
class QValueAxis;

class KVBalanceChartView : public QChartView {
    Q_OBJECT

public:
    explicit KVBalanceChartView(QWidget* parent = nullptr);

    int slotCount() const { return slots_; }
    // The middle of a slot's column, in the viewport's coordinates.
    QPoint pointOfSlot(int slot) const;
    // Room for a year of bars with their labels: a panel opens this large, and may shrink to its minimum.
    QSize sizeHint() const override { return {460, 210}; }

signals:
    void clickedSlot(int slot);

protected:
    void mousePressEvent(QMouseEvent* event) override;

    // Sets the number of columns (numbered from 1 below the first one and every labelStep-th
    // after it) and the value range shown.
    void setAxes(int count, int labelStep, double low, double high);

    QCategoryAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;

private:
    int slots_ = 0;
};
