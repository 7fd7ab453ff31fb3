#pragma once
// The year chart: the account's value at the end of each month of one year (the last daily value
// of the month; the running month's latest), one bar per month. Clicking bar i picks month i + 1.

#include "screens/balance/KVBalanceChartView.h"

#include <QVariantList>

#include <cstdint>
#include <optional>

class QBarSet;

class KVBalanceYearView : public KVBalanceChartView {
    Q_OBJECT

public:
    explicit KVBalanceYearView(QWidget* parent = nullptr);

    // Daily values: {"Time" (seconds since 1970), "Value"}; `max` scales the chart.
    void setRecords(int64_t max, const QVariantList& records);
    QVariantList records() const { return records_; }
    int64_t max() const { return max_; }

    void setYear(int year);
    int year() const { return year_; }

    // The clicked bar (0 January ... 11 December).
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);

    // The value of month index (0-11) of the year shown; nothing without a record in that month.
    std::optional<int64_t> monthValue(int index) const;

private:
    void redraw();

    QVariantList records_;
    int64_t max_ = 0;
    int year_ = 0;
    int selectedIndex_ = 0;
    QBarSet* values_ = nullptr;
};
