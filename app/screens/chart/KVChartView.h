#pragma once
// Draws a KVChartSeries with QPainter: the intraday price and average lines or candles with their
// moving averages, volume bars below, price and time labels, and a crosshair that follows the
// pointer with the values of the item under it in a small box. Items of one colour go to the painter
// in one call, so thousands of candles repaint within a frame.

#include <QString>
#include <QWidget>

#include <utility>

class KVChartSeries;

class KVChartView : public QWidget {
    Q_OBJECT

public:
    explicit KVChartView(QWidget* parent = nullptr);

    // The series to draw (not owned); only the empty text shows while it has no items.
    void setSeries(const KVChartSeries* series);
    const KVChartSeries* series() const { return series_; }
    void setEmptyText(const QString& text);
    const QString& emptyText() const { return emptyText_; }
    // The series changed: redraws at the next frame.
    void seriesChanged() { update(); }

    // Where prices and volumes are drawn at the current size.
    QRectF priceArea() const;
    QRectF volumeArea() const;
    // x of the middle of an item's slot; y of a price in the price area.
    double xOf(int index) const;
    double yOf(double price) const;

    // The item under the crosshair; -1 when the pointer is not over the chart.
    int crosshairIndex() const;
    // The crosshair box: (label, value) lines of the item under it; empty without one.
    QList<std::pair<QString, QString>> crosshairValues() const;
    // The line above the chart: the moving averages of the crosshair's candle (else the last one),
    // or the price and average of the intraday point.
    QString legendText() const;

    QSize sizeHint() const override { return {600, 380}; }
    QSize minimumSizeHint() const override { return {240, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Areas {
        QRectF price;
        QRectF volume;
    };
    Areas areas() const;
    QList<std::pair<QString, QColor>> legend() const;
    QString timeText(uint32_t time) const;
    void paintGrid(QPainter& painter, const Areas& areas) const;
    void paintCandles(QPainter& painter, const Areas& areas) const;
    void paintIntraday(QPainter& painter, const Areas& areas) const;
    void paintTimes(QPainter& painter, const Areas& areas) const;
    void paintLegend(QPainter& painter, const Areas& areas) const;
    void paintCrosshair(QPainter& painter, const Areas& areas) const;

    const KVChartSeries* series_ = nullptr;
    QString emptyText_;
    QPoint pointer_;
    bool hasPointer_ = false;
};
