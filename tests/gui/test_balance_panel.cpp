// The account statistics panel against the simulator's seeded statements: the year it opens on,
// clicks on the year and month charts, and the made-up month of a year without statements.
#include "gui/gui_fixture.h"
#include "screens/balance/KVBalanceDayView.h"
#include "screens/balance/KVBalanceMonthView.h"
#include "screens/balance/KVBalanceWindowController.h"
#include "screens/balance/KVBalanceYearView.h"
#include "screens/history/KVOptionView.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

class BalancePanelGui : public ShellGui {
protected:
    void configure(SimConfig& config) override { config.historyDays = 365; }
    void SetUp() override {
        ShellGui::SetUp();
        KLNotificationCenter::defaultCenter().addObserver(this, kKLNotifyBalanceMonthResponsed,
                                                          [this](const KLNotification&) { ++monthReplies; });
    }

    void TearDown() override {
        KLNotificationCenter::defaultCenter().removeObserver(this);
        ShellGui::TearDown();
    }

    // Logs in and opens the panel once both first statements have come.
    KVBalanceWindowController* open() {
        if (!logInThroughTheWindow()) return nullptr;
        auto* panel = qobject_cast<KVBalanceWindowController*>(
            delegate->mainWindowController()->showWindowControllerClass(
                QStringLiteral("KVBalanceWindowController")));
        if (!panel) return nullptr;
        panel->view()->resize(720, 460);
        if (!waitUntil([&] { return monthReplies == 1 && !panel->yearView->records().isEmpty(); }))
            return nullptr;
        return panel;
    }

    // Chooses a year in the picker; the chosen month of that year is asked for.
    void chooseYear(KVBalanceWindowController* panel, int year) {
        QTest::mouseClick(panel->yearButton, Qt::LeftButton);
        ASSERT_TRUE(panel->yearOptions->isVisible());
        ASSERT_TRUE(panel->yearOptions->button(year)) << year;
        const int before = monthReplies;
        QTest::mouseClick(panel->yearOptions->button(year), Qt::LeftButton);
        EXPECT_FALSE(panel->yearOptions->isVisible());
        EXPECT_EQ(panel->yearField->text(), QString::number(year));
        ASSERT_TRUE(waitUntil([&] { return monthReplies == before + 1; }));
    }

    // Clicks a column of a chart; with `reply`, waits for the month statement it asks for.
    void click(KVBalanceChartView* chart, int slot, bool reply) {
        const int before = monthReplies;
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->pointOfSlot(slot));
        if (reply) {
            ASSERT_TRUE(waitUntil([&] { return monthReplies == before + 1; }));
        }
    }

    static QDate dayOf(const QVariant& record) {
        return QDateTime::fromSecsSinceEpoch(qint64(record.toMap().value("Time").toULongLong())).date();
    }

    int monthReplies = 0;
};

} // namespace

TEST_F(BalancePanelGui, OpensOnTheRunningYearAndMonth) {
    KVBalanceWindowController* panel = open();
    ASSERT_TRUE(panel);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(panel->yearField->text(), QString::number(today.year()));
    EXPECT_EQ(panel->yearView->year(), today.year());
    EXPECT_EQ(panel->yearView->selectedIndex(), today.month() - 1);
    EXPECT_EQ(panel->monthView->days(), today.daysInMonth());
    // Today's statement is always there: the running month has a bar and is the month charted.
    EXPECT_TRUE(panel->yearView->monthValue(today.month() - 1).has_value());
    const QVariantList days = panel->monthView->records();
    ASSERT_FALSE(days.isEmpty());
    for (const QVariant& day : days)
        EXPECT_EQ(dayOf(day).month(), today.month());
    EXPECT_EQ(dayOf(days.last()), today);
    // The day box starts on the month's first statement.
    EXPECT_EQ(panel->dayView->date(), dayOf(days.first()).toString("yyyy/MM/dd"));
}

TEST_F(BalancePanelGui, ClicksOnTheChartsPickMonthsAndDays) {
    KVBalanceWindowController* panel = open();
    ASSERT_TRUE(panel);
    const int now = QDate::currentDate().year();
    int leap = 0, common = 0;
    for (int y = now; y > now - 5; --y)
        (QDate::isLeapYear(y) ? leap : common) = y;
    ASSERT_TRUE(leap && common);

    // Bar i is month i + 1 of the chosen year.
    struct Case {
        int year;
        int bar;
        int days;
    };
    for (const Case& c : {Case{leap, 1, 29}, Case{common, 1, 28}, Case{common, 3, 30}}) {
        SCOPED_TRACE(c.year);
        chooseYear(panel, c.year);
        EXPECT_EQ(panel->yearView->year(), c.year);
        click(panel->yearView, c.bar, true);
        EXPECT_EQ(panel->yearView->selectedIndex(), c.bar);
        EXPECT_EQ(panel->monthView->days(), c.days);
        for (const QVariant& day : panel->monthView->records())
            EXPECT_EQ(dayOf(day).month(), c.bar + 1);
    }

    // Four years back there are no statements: January is drawn from made-up days 1 to 27.
    const int empty = now - 4;
    chooseYear(panel, empty);
    click(panel->yearView, 0, true);
    const QVariantList days = panel->monthView->records();
    ASSERT_EQ(days.size(), 27);
    EXPECT_EQ(dayOf(days.first()), QDate(empty, 1, 1));
    EXPECT_EQ(dayOf(days.last()), QDate(empty, 1, 27));
    EXPECT_EQ(panel->dayView->date(), QStringLiteral("%1/01/01").arg(empty));

    // Past the last record nothing changes; on a record's day the box shows that day.
    const float cash = panel->dayView->cash();
    const float position = panel->dayView->position();
    for (const int slot : {27, 30}) {
        click(panel->monthView, slot, false);
        EXPECT_EQ(panel->dayView->date(), QStringLiteral("%1/01/01").arg(empty)) << slot;
        EXPECT_EQ(panel->dayView->cash(), cash);
        EXPECT_EQ(panel->dayView->position(), position);
    }
    click(panel->monthView, 26, false);
    EXPECT_EQ(panel->dayView->date(), QStringLiteral("%1/01/27").arg(empty));
    const QVariantMap last = days.last().toMap();
    EXPECT_EQ(panel->dayView->cash(), float(last.value("Cash").toLongLong()));
    EXPECT_EQ(panel->dayView->position(), float(last.value("Position").toLongLong()));
}
