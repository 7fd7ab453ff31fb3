#pragma once
// The month chart: position value and cash of each day of one month, stacked, one column per day
// of the month; days without a statement stay empty.

#include "screens/balance/KVBalanceChartView.h"

#include <QVariantList>

#include <cstdint>

class QBarSet;

class KVBalanceMonthView : public KVBalanceChartView {
    Q_OBJECT

public:
    explicit KVBalanceMonthView(QWidget* parent = nullptr);

    // Daily records {"Time", "Position", "Cash"} in time order; `max` scales the chart.
    void setRecords(int64_t max, const QVariantList& records);
    QVariantList records() const { return records_; }
    int64_t max() const { return max_; }

    // The number of days of the month shown: the chart's columns.
    void setDays(int days);
    int days() const { return days_; }

    // The record of the slot's day; -1 when that day has none.
    int recordIndexAtSlot(int slot) const;

private:
    void redraw();

    QVariantList records_;
    int64_t max_ = 0;
    int days_ = 31;
    QBarSet* position_ = nullptr;
    QBarSet* cash_ = nullptr;
};
