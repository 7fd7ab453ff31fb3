/*
 * Runs the account statistics window. didAwakeFromNib builds the widgets, subscribes to summary
 * and month replies and asks the trade service for both. onSummary fills the year chart and year
 * list; onMonth fills the month chart and then the day box with its first record. Clicking a month
 * or choosing a year requests that month's statement and resizes the month chart at once, while
 * clicking a day shows its record. Empty replies are replaced by placeholders, and observation
 * ends on close or destruction, whichever comes first.
 */
#include "screens/balance/KVBalanceWindowController.h"

#include "screens/balance/KVBalanceDayView.h"
#include "screens/balance/KVBalanceMonthView.h"
#include "screens/balance/KVBalancePlaceholder.h"
#include "screens/balance/KVBalanceYearView.h"
#include "screens/history/KVOptionView.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "widgets/KVImages.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

uint64_t nowSeconds() {
    // A clock before 1970 is clamped to 0 before the unsigned conversion.
    return uint64_t(std::max<qint64>(0, QDateTime::currentSecsSinceEpoch()));
}

} // namespace

KVBalanceWindowController::KVBalanceWindowController() {
    setTitle(tr("账户统计"));
    setIconImage(QStringLiteral("Toolbar_Account_Statistics"));
    setMinSize(QSize(500, 300));
}

KVBalanceWindowController::~KVBalanceWindowController() {
    // willClose may already have removed the observer; the flag makes this call a no-op then.
    stopObserving();
}

void KVBalanceWindowController::willClose() {
    stopObserving();
}

void KVBalanceWindowController::stopObserving() {
    if (!observing_) return;
    KLNotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
}

void KVBalanceWindowController::didAwakeFromNib(QWidget* content) {
    yearField = new QLineEdit(content);
    yearField->setReadOnly(true);
    yearField->setFocusPolicy(Qt::NoFocus);
    yearField->setAlignment(Qt::AlignCenter);
    yearField->setFixedWidth(56);
    yearButton = new QToolButton(content);
    yearButton->setIcon(kvIcon(QStringLiteral("button-arrow")));
    yearButton->setAutoRaise(true);
    yearButton->setFocusPolicy(Qt::NoFocus);
    yearView = new KVBalanceYearView(content);
    monthView = new KVBalanceMonthView(content);
    dayView = new KVBalanceDayView(content);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    bar->addWidget(yearField);
    bar->addWidget(yearButton);
    bar->addWidget(new QLabel(tr("年"), content));
    bar->addStretch(1);

    auto* layout = new QGridLayout(content);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    // Row 0 holds the year bar across both columns; the day box spans rows 1 and 2 beside the year
    // and month charts.
    layout->addLayout(bar, 0, 0, 1, 2);
    layout->addWidget(yearView, 1, 0);
    layout->addWidget(dayView, 1, 1, 2, 1);
    layout->addWidget(monthView, 2, 0);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(1, 1);
    layout->setRowStretch(2, 1);

    yearOptions = new KVOptionView(3, content);
    connect(yearButton, &QToolButton::clicked, this, [this] {
        // The button toggles the year list.
        if (yearOptions->isVisible())
            yearOptions->hide();
        else
            yearOptions->showBelow(yearField);
    });
    connect(yearOptions, &KVOptionView::chosen, this,
            [this](int, const QString& title) { chooseYear(title); });
    connect(yearView, &KVBalanceChartView::clickedSlot, this,
            [this](int slot) { didClickChartView(yearView, slot); });
    connect(monthView, &KVBalanceChartView::clickedSlot, this,
            [this](int slot) { didClickChartView(monthView, monthView->recordIndexAtSlot(slot)); });

    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, kKLNotifyBalanceSummaryResponsed,
                       [this](const KLNotification& n) { onSummary(n); });
    center.addObserver(this, kKLNotifyBalanceMonthResponsed, [this](const KLNotification& n) { onMonth(n); });
    observing_ = true;

    // The charts open on the running year and month, the month the first statement is asked for.
    const QDate today = QDate::currentDate();
    yearField->setText(QString::number(today.year()));
    yearView->setYear(today.year());
    yearView->setSelectedIndex(today.month() - 1);
    monthView->setDays(today.daysInMonth());
    // Runs the year list through the same path a summary reply takes, with an empty list.
    setYears({});

    const uint64_t now = nowSeconds();
    KLTradeService* service = KLTradeService::tradeService();
    // The summary from 0 to now, then the month that contains now.
    service->balanceSummaryFrom(0, now);
    service->balanceMonth(now);
}

void KVBalanceWindowController::onSummary(const KLNotification& notification) {
    QVariantMap info = notification.userInfo;
    // The year list comes from the reply even when its records are empty and replaced below.
    setYears(info.value(QStringLiteral("Years")).toList());
    if (info.value(QStringLiteral("Records")).toList().isEmpty())
        info = kvBalanceYearPlaceholder(nowSeconds(), *QRandomGenerator::global());
    yearView->setRecords(info.value(QStringLiteral("Max")).toLongLong(),
                         info.value(QStringLiteral("Records")).toList());
}

void KVBalanceWindowController::onMonth(const KLNotification& notification) {
    QVariantMap info = notification.userInfo;
    if (info.value(QStringLiteral("Records")).toList().isEmpty())
        info = kvBalanceMonthPlaceholder(yearField->text().toInt(), yearView->selectedIndex() + 1,
                                         *QRandomGenerator::global());
    monthView->setRecords(info.value(QStringLiteral("Max")).toLongLong(),
                          info.value(QStringLiteral("Records")).toList());
    // Shows the month's first record in the day box.
    didClickChartView(monthView, 0);
}

void KVBalanceWindowController::didClickChartView(QObject* view, int index) {
    if (view == yearView) {
        if (index < 0 || index >= 12) return;
        yearView->setSelectedIndex(index);
        // The 27th exists in every month; the date is invalid when the year field holds no valid
        // year, and then nothing is requested.
        const QDate day27(yearField->text().toInt(), index + 1, 27);
        if (!day27.isValid()) return;
        // The request takes local midnight of the 27th, in seconds.
        KLTradeService::tradeService()->balanceMonth(
            uint64_t(std::max<qint64>(0, QDateTime(day27, QTime(0, 0)).toSecsSinceEpoch())));
        // The columns change now, before the reply for the new month arrives.
        monthView->setDays(day27.daysInMonth());
        return;
    }
    if (view != monthView) return;
    const QVariantList records = monthView->records();
    if (index < 0 || index >= records.size()) return;
    const QVariantMap record = records.at(index).toMap();
    const QDateTime time =
        QDateTime::fromSecsSinceEpoch(qint64(record.value(QStringLiteral("Time")).toULongLong()));
    dayView->setDay(float(record.value(QStringLiteral("Cash")).toLongLong()),
                    float(record.value(QStringLiteral("Position")).toLongLong()),
                    time.toString(QStringLiteral("yyyy/MM/dd")));
}

void KVBalanceWindowController::chooseYear(const QString& title) {
    yearField->setText(title);
    yearOptions->hide();
    // The charts follow the year: its months, and the chosen month of that year.
    yearView->setYear(title.toInt());
    // Requests the selected month again in the newly chosen year.
    didClickChartView(yearView, yearView->selectedIndex());
}

void KVBalanceWindowController::setYears(const QVariantList& years) {
    const QList<int> all = KVOptionView::offeredYears(years);
    // An unchanged list does not rebuild the options.
    if (all == years_) return;
    years_ = all;
    yearOptions->setYears(all);
}
