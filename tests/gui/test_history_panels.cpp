// The order and trade history panels against the simulator's seeded past: the pickers, gathering
// a query page by page, the summary, and replies that belong to a query the user has moved on from.
#include "gui/gui_fixture.h"
#include "screens/history/KVOptionView.h"
#include "screens/history/KVOrderHistoryWindowController.h"
#include "screens/history/KVRequestGate.h"
#include "screens/trades/KVOrdersTableModel.h"
#include "screens/trades/KVTradesTableModel.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "widgets/KVTableView.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

class HistoryPanelsGui : public ShellGui {
protected:
    void configure(SimConfig& config) override {
        config.historyDays = 365;
        config.historyPageSize = 1; // every record a page of its own
    }

    void TearDown() override {
        KLNotificationCenter::defaultCenter().removeObserver(this);
        ShellGui::TearDown();
    }

    // Logs in and opens the panel of that class once its first query has been answered.
    KVOrderHistoryWindowController* open(const char* panelClass) {
        if (!logInThroughTheWindow()) return nullptr;
        auto* panel = qobject_cast<KVOrderHistoryWindowController*>(
            delegate->mainWindowController()->showWindowControllerClass(QString::fromLatin1(panelClass)));
        if (!panel || !waitUntil([panel] { return !panel->fetching(); })) return nullptr;
        return panel;
    }

    // Opens the picker and presses the option of that tag.
    static void pick(QToolButton* picker, KVOptionView* options, int tag) {
        QTest::mouseClick(picker, Qt::LeftButton);
        ASSERT_TRUE(options->isVisible());
        ASSERT_TRUE(options->button(tag));
        QTest::mouseClick(options->button(tag), Qt::LeftButton);
        EXPECT_FALSE(options->isVisible());
    }
    static void pickAndWait(KVOrderHistoryWindowController* panel, QToolButton* picker, KVOptionView* options,
                            int tag) {
        pick(picker, options, tag);
        ASSERT_TRUE(waitUntil([panel] { return !panel->fetching(); }));
    }
    // Year and month through the pickers (the year first: each choice asks its own query).
    static void pickMonth(KVOrderHistoryWindowController* panel, const QDate& month) {
        pickAndWait(panel, panel->yearButton, panel->yearOptions, month.year());
        pickAndWait(panel, panel->monthButton, panel->monthOptions, month.month());
    }

    // The replies of one kind from now on, as the library posts them.
    void recordReplies(const QString& name) {
        KLNotificationCenter::defaultCenter().addObserver(
            this, name, [this](const KLNotification& n) { replies.append(n.userInfo); });
    }

    static QList<uint64_t> orderIDs(const QVariantList& records) {
        QList<uint64_t> ids;
        for (const QVariant& r : records)
            ids.append(r.value<KLOrderRef>()->orderID());
        return ids;
    }
    static QList<uint64_t> shownOrderIDs(KVOrderHistoryWindowController* panel) {
        QList<uint64_t> ids;
        for (const KLOrderRef& o : panel->ordersModel()->orders())
            ids.append(o->orderID());
        return ids;
    }
    static QDate localDay(const KLOrderRef& order) { return order->date().toLocalTime().date(); }

    QList<QVariantMap> replies;
};

// A month two months back: inside the seeded past, and with a neighbour month of the same year
// that is in the past too.
QDate pastMonth() {
    const QDate d = QDate::currentDate().addDays(-60);
    return QDate(d.year(), d.month(), 1);
}

QDate neighbourMonth(const QDate& month) {
    return month.month() > 1 ? month.addMonths(-1) : month.addMonths(1);
}

} // namespace

TEST_F(HistoryPanelsGui, DayButtonsFollowTheMonthAndTheDaysThatHoldRecords) {
    KVOrderHistoryWindowController* panel = open("KVOrderHistoryWindowController");
    ASSERT_TRUE(panel);
    const int now = QDate::currentDate().year();
    int leap = 0, common = 0;
    for (int y = now; y > now - 5; --y)
        (QDate::isLeapYear(y) ? leap : common) = y;
    ASSERT_TRUE(leap && common);
    recordReplies(kKLNotifyOrderHistoryResponsed);

    struct Case {
        QDate month;
        int length;
    };
    const Case cases[] = {{QDate(common, 2, 1), 28},
                          {QDate(leap, 2, 1), 29},
                          {QDate(common, 4, 1), 30},
                          {pastMonth(), pastMonth().daysInMonth()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString());
        pickAndWait(panel, panel->yearButton, panel->yearOptions, c.month.year());
        replies.clear();
        pick(panel->monthButton, panel->monthOptions, c.month.month());
        // Until the reply: every day disabled, the days the month lacks hidden.
        for (int day = 1; day <= 31; ++day) {
            EXPECT_EQ(panel->dayOptions->button(day)->isHidden(), day > c.length) << day;
            EXPECT_FALSE(panel->dayOptions->button(day)->isEnabled()) << day;
        }
        ASSERT_TRUE(waitUntil([panel] { return !panel->fetching(); }));
        ASSERT_FALSE(replies.isEmpty());
        QList<int> listed;
        for (const QVariant& d : replies.first().value("Days").toList())
            listed.append(d.toInt());
        for (int day = 1; day <= c.length; ++day)
            EXPECT_EQ(panel->dayOptions->button(day)->isEnabled(), listed.contains(day)) << day;
        EXPECT_TRUE(panel->dayOptions->button(0)->isEnabled()); // "全部"
        if (!listed.isEmpty()) {
            EXPECT_EQ(panel->dayField->text(), QString::number(listed.last()));
        }
    }
    EXPECT_FALSE(panel->enabledDays().isEmpty()); // the seeded month has days with records
}

TEST_F(HistoryPanelsGui, AQueryOfSeveralPagesShowsEveryPageOnce) {
    KVOrderHistoryWindowController* panel = open("KVOrderHistoryWindowController");
    ASSERT_TRUE(panel);
    recordReplies(kKLNotifyOrderHistoryResponsed);

    // A chosen month lists its latest day with records; its pages all come from that day, though
    // the reply moves the day field to it. Months back from the past one until a day of several.
    QDate month = pastMonth();
    for (int tries = 0; tries < 6; ++tries, month = month.addMonths(-1)) {
        pickAndWait(panel, panel->yearButton, panel->yearOptions, month.year());
        replies.clear();
        pickAndWait(panel, panel->monthButton, panel->monthOptions, month.month());
        if (replies.size() >= 2) break;
    }
    ASSERT_GE(replies.size(), 2);
    const QDate shownDay(month.year(), month.month(), panel->dayField->text().toInt());
    ASSERT_TRUE(shownDay.isValid());
    const QList<uint64_t> monthPicked = shownOrderIDs(panel);
    for (const KLOrderRef& order : panel->ordersModel()->orders())
        EXPECT_EQ(localDay(order), shownDay);
    // The same day chosen on its own gives the same records.
    pickAndWait(panel, panel->dayButton, panel->dayOptions, shownDay.day());
    EXPECT_EQ(shownOrderIDs(panel), monthPicked);

    // The whole month: one request per record, each page shown once, in order.
    replies.clear();
    pickAndWait(panel, panel->dayButton, panel->dayOptions, 0);
    ASSERT_GE(replies.size(), 3);
    QList<uint64_t> sent;
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const uint32_t page = replies[i].value("Page").toUInt();
        EXPECT_EQ(page,
                  i + 1 == replies.size() ? KVOrderHistoryWindowController::kLastPage : uint32_t(i + 1));
        sent += orderIDs(replies[i].value("Records").toList());
    }
    EXPECT_EQ(shownOrderIDs(panel), sent);
    for (const KLOrderRef& order : panel->ordersModel()->orders())
        EXPECT_EQ(localDay(order).month(), month.month());
    EXPECT_EQ(panel->summaryLabel->text(), QStringLiteral("订单笔数：%1").arg(sent.size()));
}

TEST_F(HistoryPanelsGui, ARepliesTurnoverIsTheTotalOrElseTheSumOfItsTrades) {
    KVOrderHistoryWindowController* panel = open("KVTraderHistoryWindowController");
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->historyType(), KVOrderHistoryWindowController::kTrades);
    recordReplies(kKLNotifyTradeHistoryResponsed);

    const auto trade = [](int32_t price, uint64_t quantity) {
        auto t = std::make_shared<KLTrade>();
        t->setCode(QStringLiteral("00005"));
        t->setPrice(price);
        t->setQuantity(quantity);
        return QVariant::fromValue(KLTradeRef(t));
    };
    struct Case {
        quint64 total;
        QVariantList records;
        const char* summary;
    };
    // The simulator always adds the turnover up; these replies stand for a server that does not.
    const Case cases[] = {
        {0, {trade(2300, 1000), trade(15500, 200)}, "成交笔数：2   成交额：5,400"},
        {7000500, {trade(2300, 1000)}, "成交笔数：1   成交额：7,000.5"},
        {0, {}, "成交笔数：0   成交额：0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        replies.clear();
        sim->setReplyDelay(600);
        pick(panel->dayButton, panel->dayOptions, 0);
        ASSERT_TRUE(panel->fetching());
        KLNotificationCenter::defaultCenter().post(
            kKLNotifyTradeHistoryResponsed, {},
            {{"Page", QVariant::fromValue<quint32>(KVOrderHistoryWindowController::kLastPage)},
             {"Total", QVariant::fromValue<quint64>(c.total)},
             {"Years", QVariantList{}},
             {"Days", QVariantList{}},
             {"Records", c.records}});
        EXPECT_FALSE(panel->fetching());
        EXPECT_EQ(panel->summaryLabel->text(), QString::fromUtf8(c.summary));
        EXPECT_EQ(panel->tradesModel()->rowCount(), c.records.size());
        // The simulator's own reply comes after the query was answered: nothing waits for it.
        sim->setReplyDelay(0);
        ASSERT_TRUE(waitUntil([this] { return replies.size() == 2; }));
        settle(100);
        EXPECT_EQ(panel->summaryLabel->text(), QString::fromUtf8(c.summary));
        EXPECT_EQ(panel->tradesModel()->rowCount(), c.records.size());
    }
}

TEST_F(HistoryPanelsGui, AReplyToAReplacedQueryNeverReachesTheNextOne) {
    KVOrderHistoryWindowController* panel = open("KVOrderHistoryWindowController");
    ASSERT_TRUE(panel);
    const QDate first = pastMonth();
    const QDate second = neighbourMonth(first);

    // What the second month shows on its own.
    pickMonth(panel, second);
    const QList<uint64_t> alone = shownOrderIDs(panel);
    const QString aloneDay = panel->dayField->text();
    const QList<int> aloneDays = panel->enabledDays();
    ASSERT_FALSE(alone.isEmpty());
    pickAndWait(panel, panel->monthButton, panel->monthOptions, first.month());
    ASSERT_NE(shownOrderIDs(panel), alone);

    // The first month asked again and the second chosen before any answer has come.
    sim->setReplyDelay(300);
    pick(panel->monthButton, panel->monthOptions, first.month());
    pick(panel->monthButton, panel->monthOptions, second.month());
    ASSERT_TRUE(waitUntil([panel] { return !panel->fetching(); }));
    EXPECT_EQ(shownOrderIDs(panel), alone);
    EXPECT_EQ(panel->dayField->text(), aloneDay);
    EXPECT_EQ(panel->enabledDays(), aloneDays);
    for (const KLOrderRef& order : panel->ordersModel()->orders())
        EXPECT_EQ(localDay(order).month(), second.month());
}

TEST_F(HistoryPanelsGui, AQueryLostWithTheConnectionIsAskedAgain) {
    KVOrderHistoryWindowController* panel = open("KVOrderHistoryWindowController");
    ASSERT_TRUE(panel);
    const QDate month = pastMonth();
    pickMonth(panel, month);
    const QList<uint64_t> expected = shownOrderIDs(panel);
    pickAndWait(panel, panel->monthButton, panel->monthOptions, neighbourMonth(month).month());

    // The reply is held back and its connection dropped: it never comes.
    sim->setReplyDelay(500);
    pick(panel->monthButton, panel->monthOptions, month.month());
    sim->dropConnections();
    sim->setReplyDelay(0);
    // The service's timer connects and logs in again.
    ASSERT_TRUE(waitUntil([&] {
        settle(200);
        service->queue()->sync([this] { service->onTimerFire(); });
        return !panel->fetching();
    }));
    EXPECT_EQ(shownOrderIDs(panel), expected);
}

TEST(HistoryRequestGate, OneRequestOutTheLatestWaitingAndAnUnansweredOneGivenUp) {
    KVRequestGate gate;
    QStringList sent;
    const auto request = [&sent](const char* name) {
        return [&sent, name] { sent << QString::fromLatin1(name); };
    };

    gate.ask(request("a"));
    gate.ask(request("b"));
    gate.ask(request("c")); // replaces b
    EXPECT_EQ(sent, QStringList{"a"});
    EXPECT_FALSE(gate.answer()); // a's reply: c was asked since
    EXPECT_EQ(sent, (QStringList{"a", "c"}));
    EXPECT_TRUE(gate.answer());
    gate.follow(request("c2"));
    EXPECT_TRUE(gate.answer());
    EXPECT_FALSE(gate.answer()); // nothing out
    EXPECT_FALSE(gate.busy());

    QSignalSpy gaveUp(&gate, &KVRequestGate::gaveUp);
    gate.setGiveUpMs(50);
    gate.ask(request("d"));
    gate.ask(request("e"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 5; }, 2000)); // d given up, e sent
    EXPECT_EQ(sent.last(), QStringLiteral("e"));
    EXPECT_EQ(gaveUp.count(), 0);
    ASSERT_TRUE(gaveUp.wait(2000));
    EXPECT_FALSE(gate.busy());
    EXPECT_FALSE(gate.answer()); // a late reply of e
}

TEST_F(HistoryPanelsGui, ColumnsWidenToTheRecordsShown) {
    ASSERT_TRUE(logInThroughTheWindow());
    for (const char* panelClass : {"KVOrderHistoryWindowController", "KVTraderHistoryWindowController"}) {
        SCOPED_TRACE(panelClass);
        auto* panel = qobject_cast<KVOrderHistoryWindowController*>(
            delegate->mainWindowController()->showWindowControllerClass(QString::fromLatin1(panelClass)));
        ASSERT_TRUE(panel);
        ASSERT_TRUE(waitUntil([panel] { return !panel->fetching(); }));
        // Months back until one with records: the columns were sized while the table was empty.
        QDate month = pastMonth();
        for (int tries = 0; tries < 6 && panel->tableView->model()->rowCount() == 0;
             ++tries, month = month.addMonths(-1))
            pickMonth(panel, month);
        ASSERT_GT(panel->tableView->model()->rowCount(), 0);
        settle(50);
        const int columns = panel->tableView->model()->columnCount();
        for (int column = 0; column + 1 < columns; ++column) {
            if (panel->tableView->isColumnHidden(column)) continue;
            EXPECT_GE(panel->tableView->columnWidth(column),
                      static_cast<QAbstractItemView*>(panel->tableView)->sizeHintForColumn(column))
                << "column " << column;
        }
    }
}
