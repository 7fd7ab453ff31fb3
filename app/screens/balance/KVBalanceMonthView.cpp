/*
 * Draws one month as stacked position and cash columns, one per day. setRecords and setDays store
 * state, and each calls redraw, which rebuilds both bar sets from the records and resets the axes,
 * so the column count follows days_. A record's column comes from the local day of its Time.
 */
#include "screens/balance/KVBalanceMonthView.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QDateTime>
#include <QLegend>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <vector>

namespace {

int dayOfRecord(const QVariant& record) {
    // Time is seconds since 1970; the day of the month is taken in local time.
    const uint64_t time = record.toMap().value(QStringLiteral("Time")).toULongLong();
    return QDateTime::fromSecsSinceEpoch(qint64(time)).date().day();
}

} // namespace

KVBalanceMonthView::KVBalanceMonthView(QWidget* parent) : KVBalanceChartView(parent) {
    auto* series = new QStackedBarSeries(chart());
    position_ = new QBarSet(tr("持仓市值"), series);
    cash_ = new QBarSet(tr("现金"), series);
    position_->setColor(QColor(0x5B, 0x8D, 0xC9));
    cash_->setColor(QColor(0xB8, 0xC9, 0xDE));
    position_->setBorderColor(Qt::transparent);
    cash_->setBorderColor(Qt::transparent);
    // Position is appended first, so cash stacks above it.
    series->append(position_);
    series->append(cash_);
    series->setBarWidth(0.7);
    chart()->addSeries(series);
    series->attachAxis(axisX_);
    series->attachAxis(axisY_);
    chart()->legend()->show();
    chart()->legend()->setAlignment(Qt::AlignTop);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    chart()->legend()->setFont(small);
    redraw();
}

void KVBalanceMonthView::setRecords(int64_t max, const QVariantList& records) {
    max_ = max;
    records_ = records;
    redraw();
}

void KVBalanceMonthView::setDays(int days) {
    days_ = std::clamp(days, 1, 31);
    redraw();
}

int KVBalanceMonthView::recordIndexAtSlot(int slot) const {
    for (qsizetype i = 0; i < records_.size(); ++i)
        if (dayOfRecord(records_.at(i)) == slot + 1) return int(i);
    return -1;
}

void KVBalanceMonthView::redraw() {
    std::vector<double> positions(size_t(days_), 0.0), cash(size_t(days_), 0.0);
    // Lowest stacked sum, never above 0: a day with position -2000 and cash 500 gives -2000.
    double low = 0;
    for (const QVariant& item : std::as_const(records_)) {
        const int day = dayOfRecord(item);
        // Records outside the shown days are skipped; a later record for the same day replaces an
        // earlier one.
        if (day < 1 || day > days_) continue;
        const QVariantMap record = item.toMap();
        positions[size_t(day - 1)] = double(record.value(QStringLiteral("Position")).toLongLong());
        cash[size_t(day - 1)] = double(record.value(QStringLiteral("Cash")).toLongLong());
        // Negative figures stack below the axis.
        low = std::min(low, std::min(0.0, positions[size_t(day - 1)]) + std::min(0.0, cash[size_t(day - 1)]));
    }
    // Both bar sets are emptied and refilled, so each redraw leaves exactly days_ values in each.
    position_->remove(0, position_->count());
    cash_->remove(0, cash_->count());
    for (int d = 0; d < days_; ++d) {
        position_->append(positions[size_t(d)]);
        cash_->append(cash[size_t(d)]);
    }
    // Labels every fifth day; the top is max plus 5%, e.g. 150000 gives 157500.
    setAxes(days_, 5, low, double(max_) * 1.05);
}
