/*
 * Bar chart view that maps between columns and positions. setAxes fixes the column count,
 * pointOfSlot gives a column's centre, and mousePressEvent turns a press into a column index. Both
 * return nothing useful until setAxes has set a positive count.
 */
#include "screens/balance/KVBalanceChartView.h"

#include <QCategoryAxis>
#include <QMouseEvent>
#include <QValueAxis>

#include <cmath>

KVBalanceChartView::KVBalanceChartView(QWidget* parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(160, 110);
    chart()->setMargins(QMargins(0, 0, 0, 0));
    chart()->setBackgroundRoundness(0);
    chart()->legend()->hide();
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    // Columns sit on whole numbers; the labels name a column by its number from 1.
    axisX_ = new QCategoryAxis(chart());
    axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX_->setGridLineVisible(false);
    axisX_->setLabelsFont(small);
    axisY_ = new QValueAxis(chart());
    axisY_->setLabelFormat(QStringLiteral("%.0f"));
    axisY_->setTickCount(3);
    axisY_->setLabelsFont(small);
    chart()->addAxis(axisX_, Qt::AlignBottom);
    chart()->addAxis(axisY_, Qt::AlignLeft);
}

void KVBalanceChartView::setAxes(int count, int labelStep, double low, double high) {
    slots_ = count;
    for (const QString& label : axisX_->categoriesLabels())
        axisX_->remove(label);
    for (int slot = 0; slot < count; ++slot)
        if (slot == 0 || (slot + 1) % labelStep == 0) axisX_->append(QString::number(slot + 1), slot);
    // Half a unit of margin on each side centres each column on its whole number.
    axisX_->setRange(-0.5, count - 0.5);
    // A flat range would be empty, so low + 1 is used as the top when high is not above low.
    axisY_->setRange(low, high > low ? high : low + 1);
}

QPoint KVBalanceChartView::pointOfSlot(int slot) const {
    const QRectF area = chart()->plotArea();
    if (slots_ <= 0) return {};
    // E.g. width 300 and 12 slots put slot 2 at left + 62.5; y is the plot area's middle.
    const QPointF inChart(area.left() + (slot + 0.5) * area.width() / slots_, area.center().y());
    return mapFromScene(chart()->mapToScene(inChart));
}

void KVBalanceChartView::mousePressEvent(QMouseEvent* event) {
    QChartView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || slots_ <= 0) return;
    const QPointF inChart = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    const QRectF area = chart()->plotArea();
    if (!area.contains(inChart) || area.width() <= 0) return;
    // E.g. a press 100 past the left edge of a 300-wide area with 12 slots gives floor(4.0), slot
    // 4; the bound check drops a press on the right edge itself.
    const int slot = int(std::floor((inChart.x() - area.left()) * slots_ / area.width()));
    if (slot >= 0 && slot < slots_) emit clickedSlot(slot);
}
