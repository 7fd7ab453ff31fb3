/*
 * Builds a bar chart with one bar per month of the chosen year, on the chart and axes the base
 * view provides. setRecords and setYear store their input and rebuild all twelve bars through
 * redraw, which asks monthValue for each month. setSelectedIndex only moves the highlighted bar.
 */
#include "screens/balance/KVBalanceYearView.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QDateTime>
#include <QValueAxis>

#include <algorithm>
#include <array>

namespace {

constexpr int kMonths = 12;

} // namespace

KVBalanceYearView::KVBalanceYearView(QWidget* parent) : KVBalanceChartView(parent) {
    auto* series = new QBarSeries(chart());
    values_ = new QBarSet(tr("账户资产"), series);
    values_->setColor(QColor(0x8F, 0xA8, 0xC8));
    values_->setBorderColor(Qt::transparent);
    values_->setSelectedColor(QColor(0x3A, 0x6E, 0xB0));
    series->append(values_);
    series->setBarWidth(0.7);
    chart()->addSeries(series);
    // The axes come from the base view and are attached only after addSeries has put the series on
    // the chart.
    series->attachAxis(axisX_);
    series->attachAxis(axisY_);
    // Before any records arrive, this draws twelve zero bars.
    redraw();
}

void KVBalanceYearView::setRecords(int64_t max, const QVariantList& records) {
    max_ = max;
    records_ = records;
    redraw();
}

void KVBalanceYearView::setYear(int year) {
    year_ = year;
    redraw();
}

void KVBalanceYearView::setSelectedIndex(int index) {
    // The old bar is unselected before the index changes; redraw selects selectedIndex_ again on
    // the bars it rebuilds.
    values_->deselectBar(selectedIndex_);
    selectedIndex_ = index;
    values_->selectBar(index);
}

std::optional<int64_t> KVBalanceYearView::monthValue(int index) const {
    std::optional<int64_t> value;
    uint64_t latest = 0;
    for (const QVariant& item : records_) {
        const QVariantMap record = item.toMap();
        const uint64_t time = record.value(QStringLiteral("Time")).toULongLong();
        const QDate date = QDateTime::fromSecsSinceEpoch(qint64(time)).date();
        // Keeps the record with the latest Time in month index + 1 of year_, read in local time,
        // whatever the list order. For example, records at seconds 300 and 100 of one March give
        // the value of 300. Of two records with equal Time, the later one in the list wins.
        if (date.year() != year_ || date.month() != index + 1 || (value && time < latest)) continue;
        latest = time;
        value = record.value(QStringLiteral("Value")).toLongLong();
    }
    return value;
}

void KVBalanceYearView::redraw() {
    std::array<double, kMonths> bars{};
    double low = 0;
    for (int m = 0; m < kMonths; ++m) {
        // Months without a record stay at 0. Because low starts at 0, the axis never starts above
        // zero, and a negative month lowers it.
        if (const std::optional<int64_t> value = monthValue(m)) bars[size_t(m)] = double(*value);
        low = std::min(low, bars[size_t(m)]);
    }
    values_->remove(0, values_->count());
    for (const double bar : bars)
        values_->append(bar);
    values_->selectBar(selectedIndex_);
    // The top of the axis is max_ plus 5%: a max of 200000 gives 210000.
    setAxes(kMonths, 1, low, double(max_) * 1.05);
}
