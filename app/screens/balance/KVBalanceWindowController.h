#pragma once
// The account's value over time: a year chart, a month chart and the figures of one day.

#include "shell/KVChildViewController.h"

#include <QList>
#include <QVariantList>

class KVBalanceDayView;
class KVBalanceMonthView;
class KVBalanceYearView;
class KVOptionView;
class QLineEdit;
class QToolButton;
struct KLNotification;

class KVBalanceWindowController : public KVChildViewController {
    Q_OBJECT

public:
    KVBalanceWindowController();
    ~KVBalanceWindowController() override;

    void willClose() override;

    // A bar of the year chart (a month) or a day of the month chart was clicked.
    void didClickChartView(QObject* view, int index);

    QLineEdit* yearField = nullptr;
    QToolButton* yearButton = nullptr;
    KVOptionView* yearOptions = nullptr;
    KVBalanceYearView* yearView = nullptr;
    KVBalanceMonthView* monthView = nullptr;
    KVBalanceDayView* dayView = nullptr;

protected:
    void didAwakeFromNib(QWidget* content) override;

private:
    void onSummary(const KLNotification& notification);
    void onMonth(const KLNotification& notification);
    void chooseYear(const QString& title);
    void setYears(const QVariantList& years);
    void stopObserving();

    QList<int> years_;
    bool observing_ = false;
};
