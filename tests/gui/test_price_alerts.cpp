// Price alerts: the monitor against price updates delivered as the market connection delivers them,
// the sheet that sets an alert, and the bell on a watchlist row against the simulator's own prices.
// Notifications are recorded instead of shown.
#include "gui/gui_fixture.h"
#include "market/KLTradingData.h"
#include "screens/alerts/KVDesktopNotifier.h"
#include "screens/alerts/KVPriceAlertMonitor.h"
#include "screens/alerts/KVPriceAlertSheet.h"
#include "screens/watchlist/KVFavoriteStocksModel.h"
#include "screens/watchlist/KVFavoriteStocksWindowController.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "support/KLAlert.h"
#include "support/Logger.h"
#include "support/NSPathEx.h"
#include "widgets/KVImages.h"
#include "widgets/KVTableView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

using Condition = KVPriceAlertMonitor::Condition;

// One notification as it would have been shown.
struct Shown {
    QString summary;
    QString body;
};

// Records what would have gone to the desktop.
class NotificationRecorder {
public:
    // Routes the notifier's output into shown for as long as this object lives. The callback
    // captures this, so the destructor must clear it before the object goes away.
    NotificationRecorder() {
        KVDesktopNotifier::setRecorder([this](const QString& summary, const QString& body) {
            shown.append({summary, body});
        });
    }
    ~NotificationRecorder() { KVDesktopNotifier::setRecorder({}); }

    // In order of notification.
    QList<Shown> shown;
};

// Prices are taken here in whole units (10.0f), whereas postPrice takes integers in thousandths:
// 10000 is shown as 10.000. A field left at 0 is a condition that is off. The ASSERTs return from
// this function only; the caller carries on.
void saveAlert(const QString& code, float high, float low, float rise, float fall) {
    const KLAlertRef alert = KLAlert::initWithCode(code);
    ASSERT_TRUE(alert);
    alert->setHighPrice(high);
    alert->setLowPrice(low);
    alert->setHighPercentage(rise);
    alert->setLowPercentage(fall);
    ASSERT_TRUE(alert->save());
}

// Raw bytes of the saved alert file, or an empty array when there is no file, so tests can check
// that a rejected save left the file byte for byte unchanged.
QByteArray alertFileOf(const QString& code) {
    QFile file(NSPathEx::privatePath() + "/alerts/" + code + ".alert");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One price update as the market connection posts it: the record under its code, and "Push". A zero
// current price leaves the price part out, as a book-only update does.
void postPrice(const QString& code, uint32_t current, uint32_t close) {
    // current and close are in thousandths, as in the bodies the tests expect: 9900 is 9.900.
    auto record = std::make_shared<KLPriceRecord>();
    record->code = code;
    if (current) {
        record->current = current;
        record->close = close;
        record->fields |= KLPriceRecord::Price;
    }
    // Book is always set, so a call with current 0 still posts an update, just one without a
    // price.
    record->fields |= KLPriceRecord::Book;
    // The record is keyed by its own code in the user info, beside a Push flag set to true.
    KLNotificationCenter::defaultCenter().post(
        kKLNotifyMktTradingResponsed, {},
        {{code, QVariant::fromValue(KLPriceRecordRef(record))}, {QStringLiteral("Push"), true}});
}

// Members are destroyed in reverse order, so the monitor goes before the recorder and never
// notifies into a cleared recorder. shown is declared after recorder, so it binds to a member
// already constructed.
class PriceAlertMonitorGui : public ::testing::Test {
protected:
    NotificationRecorder recorder;
    QList<Shown>& shown = recorder.shown;
    // Held by pointer so a test can replace it with a fresh monitor.
    std::unique_ptr<KVPriceAlertMonitor> monitor = std::make_unique<KVPriceAlertMonitor>();
};

} // namespace

// The alert on 00701 is never sent a price, so it must stay unfired through everything done to
// 00700.
TEST_F(PriceAlertMonitorGui, CrossingTheHighPriceFiresOnceAndRearmsWhenThePriceComesBack) {
    const QString code = QStringLiteral("00700");
    saveAlert(code, 10.0f, 0, 0, 0);
    saveAlert(QStringLiteral("00701"), 1.0f, 0, 0, 0); // another stock's alert stays apart
    QSignalSpy marks(monitor.get(), &KVPriceAlertMonitor::markChanged);

    // 9.900 is below 10.000, so nothing fires.
    postPrice(code, 9900, 9800);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(monitor->isFired(code));

    // Up through the limit (reaching it counts): one notification and the mark.
    postPrice(code, 10000, 9800);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].summary, QStringLiteral("价格提醒"));
    EXPECT_EQ(shown[0].body, QStringLiteral("00700 现价 10.000，已升至提醒价 10.000"));
    EXPECT_TRUE(monitor->isFired(code, Condition::HighPrice));
    EXPECT_EQ(marks.count(), 1);
    EXPECT_EQ(marks.at(0).at(0).toString(), code);

    // Staying above, an update without a price and a zero price: nothing new, still marked.
    postPrice(code, 10500, 9800);
    // Book only: no price to compare.
    postPrice(code, 0, 0);
    // This one carries a price flag with a current price of 0 and no Push key, and must be ignored
    // like the others.
    auto zero = std::make_shared<KLPriceRecord>();
    zero->code = code;
    zero->fields = KLPriceRecord::Price;
    KLNotificationCenter::defaultCenter().post(kKLNotifyMktTradingResponsed, {},
                                               {{code, QVariant::fromValue(KLPriceRecordRef(zero))}});
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(monitor->isFired(code));
    EXPECT_EQ(marks.count(), 1);
    EXPECT_FALSE(monitor->isFired(QStringLiteral("00701")));

    // Back below re-arms and takes the mark away; up again fires a second time.
    postPrice(code, 9990, 9800);
    EXPECT_FALSE(monitor->isFired(code));
    EXPECT_EQ(marks.count(), 2);
    EXPECT_EQ(shown.size(), 1);
    postPrice(code, 10010, 9800);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].body, QStringLiteral("00700 现价 10.010，已升至提醒价 10.000"));
    EXPECT_TRUE(monitor->isFired(code));
}

// Each case sets exactly one condition. For 1003, close 10000 and trigger 10500 give a 5.00 %
// rise, while quiet 10499 gives 4.99 %. For 1004, 9750 against 10000 is a 2.50 % fall, and 9751
// only 2.49 %.
TEST_F(PriceAlertMonitorGui, EachConditionFiresOnItsOwnSideOnly) {
    // The quiet price lies on the other side of the previous close, so a condition left at 0 that
    // were checked anyway (a rise or fall of at least 0 %) would fire there.
    struct Case {
        const char* code;
        float high, low, rise, fall;
        uint32_t close, quiet, trigger;
        Condition condition;
        const char* body;
    };
    const Case cases[] = {
        {"1001", 10.0f, 0, 0, 0, 10500, 9990, 10000, Condition::HighPrice,
         "1001 现价 10.000，已升至提醒价 10.000"},
        {"1002", 0, 8.0f, 0, 0, 7500, 8010, 8000, Condition::LowPrice, "1002 现价 8.000，已跌至提醒价 8.000"},
        {"1003", 0, 0, 5.0f, 0, 10000, 10499, 10500, Condition::RisePercentage,
         "1003 涨幅 5.00%，已达提醒涨幅 5%"},
        {"1004", 0, 0, 0, 2.5f, 10000, 9751, 9750, Condition::FallPercentage,
         "1004 跌幅 2.50%，已达提醒跌幅 2.5%"},
    };
    // One monitor serves every case, so each case uses its own code and clears only shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        const bool percentage =
            c.condition == Condition::RisePercentage || c.condition == Condition::FallPercentage;
        shown.clear();
        saveAlert(code, c.high, c.low, c.rise, c.fall);

        postPrice(code, c.quiet, c.close);
        EXPECT_TRUE(shown.isEmpty());
        // Without a previous close a change cannot be told: only the price conditions fire.
        postPrice(code, c.trigger, 0);
        EXPECT_EQ(shown.size(), percentage ? 0 : 1);
        postPrice(code, c.trigger, c.close);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].body, QString::fromUtf8(c.body));
        // Checks every condition index, so the case's own condition is the only one fired.
        for (int other = 0; other < KVPriceAlertMonitor::ConditionCount; ++other)
            EXPECT_EQ(monitor->isFired(code, Condition(other)), other == c.condition) << other;
    }
}

// Opens the sheet with a current price of 62350, shown as 62.350. The fall field accepts a
// trailing percent sign.
TEST_F(PriceAlertMonitorGui, AnAlertSavedOnTheSheetFiresInTheNextMonitorToo) {
    const QString code = QStringLiteral("00005");
    QWidget window;
    QPointer<KVPriceAlertSheet> sheet =
        KVPriceAlertSheet::openFor(code, QStringLiteral("汇丰控股"), 62350, &window);
    EXPECT_EQ(sheet->titleLabel->text(), QStringLiteral("价格提醒：00005 汇丰控股"));
    EXPECT_EQ(sheet->priceLabel->text(), QStringLiteral("现价 62.350"));
    EXPECT_TRUE(sheet->highPriceField->text().isEmpty());
    sheet->highPriceField->setText(QStringLiteral("65"));
    sheet->fallPercentageField->setText(QStringLiteral("3%"));
    QSignalSpy saved(sheet.data(), &KVPriceAlertSheet::alertSaved);
    sheet->okButton->click();
    EXPECT_EQ(saved.count(), 1);
    // After OK the sheet is either deleted, which nulls the QPointer, or hidden; this check passes
    // in both cases.
    EXPECT_FALSE(sheet && sheet->isVisible());

    // The running monitor was told at once.
    postPrice(code, 65000, 62000);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].body, QStringLiteral("00005 现价 65.000，已升至提醒价 65.000"));

    // A new main window's monitor reads the saved alert.
    monitor.reset();
    monitor = std::make_unique<KVPriceAlertMonitor>();
    ASSERT_EQ(KVPriceAlertMonitor::activeMonitor(), monitor.get());
    // A fall from 62000 to 60000 is 2000 / 62000 = 3.23 %, which passes the 3 % fall limit. The
    // high of 65 is not reached.
    postPrice(code, 60000, 62000);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].body, QStringLiteral("00005 跌幅 3.23%，已达提醒跌幅 3%"));

    // The sheet opens with the saved alert; "清除" removes it, and the mark with it.
    QPointer<KVPriceAlertSheet> again = KVPriceAlertSheet::openFor(code, QString(), 60000, &window);
    EXPECT_EQ(again->highPriceField->text(), QStringLiteral("65.000"));
    EXPECT_TRUE(again->lowPriceField->text().isEmpty());
    EXPECT_EQ(again->fallPercentageField->text(), QStringLiteral("3.000"));
    // Still fired from the fall, so clearing has a mark to remove.
    ASSERT_TRUE(monitor->isFired(code));
    QSignalSpy marks(monitor.get(), &KVPriceAlertMonitor::markChanged);
    again->clearButton->click();
    EXPECT_EQ(marks.count(), 1);
    EXPECT_FALSE(monitor->isFired(code));
    EXPECT_FALSE(monitor->hasAlert(code));
    // With the alert cleared, neither a price above the old high nor a steep fall notifies.
    postPrice(code, 70000, 62000);
    postPrice(code, 50000, 62000);
    EXPECT_EQ(shown.size(), 2);
}

// The file bytes are captured so each rejected input can be shown to leave the saved alert
// untouched.
TEST_F(PriceAlertMonitorGui, TheSheetExplainsBadInputAndSavesNothing) {
    const QString code = QStringLiteral("00388");
    saveAlert(code, 300.0f, 0, 0, 0);
    const QByteArray before = alertFileOf(code);
    ASSERT_FALSE(before.isEmpty());

    struct Case {
        const char* high;
        const char* low;
        const char* rise;
        const char* fall;
        const char* message;
    };
    // "9" against "9.000" is rejected: the high must be strictly above the low, not equal to it.
    const Case cases[] = {
        {"abc", "", "", "", "最高价不是有效的数字"},    {"", "-5", "", "", "最低价不能为负数"},
        {"", "", "12.5.1", "", "涨幅不是有效的数字"},   {"", "", "", "1e3", "跌幅不是有效的数字"},
        {"", "", "", "-2", "跌幅不能为负数"},           {"8", "9", "", "", "最高价必须高于最低价"},
        {"9", "9.000", "", "", "最高价必须高于最低价"}, {"", "", "1000.001", "", "涨幅不能超过 1000%"},
        {"", "", "", "1500%", "跌幅不能超过 1000%"},
    };
    QWidget window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QPointer<KVPriceAlertSheet> sheet = KVPriceAlertSheet::openFor(code, QString(), 0, &window);
        sheet->highPriceField->setText(QString::fromUtf8(c.high));
        sheet->lowPriceField->setText(QString::fromUtf8(c.low));
        sheet->risePercentageField->setText(QString::fromUtf8(c.rise));
        sheet->fallPercentageField->setText(QString::fromUtf8(c.fall));
        QSignalSpy saved(sheet.data(), &KVPriceAlertSheet::alertSaved);
        sheet->okButton->click();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->errorLabel->isVisible());
        EXPECT_EQ(sheet->errorLabel->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(saved.count(), 0);
        EXPECT_EQ(alertFileOf(code), before);
        // Closes this sheet so the next case opens a fresh one.
        sheet->reject();
    }

    // The edges that are allowed: a high just above the low, 1000 %, and 0 for off.
    QPointer<KVPriceAlertSheet> sheet = KVPriceAlertSheet::openFor(code, QString(), 0, &window);
    sheet->highPriceField->setText(QStringLiteral("9.001"));
    sheet->lowPriceField->setText(QStringLiteral(" 9 "));
    sheet->risePercentageField->setText(QStringLiteral("1000"));
    sheet->fallPercentageField->setText(QStringLiteral("0"));
    sheet->okButton->click();
    EXPECT_FALSE(sheet && sheet->isVisible());
    const KLAlertRef alert = KLAlert::initWithCode(code);
    // The values are read back from a newly loaded alert, so they are what was saved.
    EXPECT_FLOAT_EQ(alert->highPrice(), 9.001f);
    EXPECT_FLOAT_EQ(alert->lowPrice(), 9.0f);
    EXPECT_FLOAT_EQ(alert->highPercentage(), 1000.0f);
    EXPECT_FLOAT_EQ(alert->lowPercentage(), 0.0f);
}

namespace {

// Fixture on a logged-in shell with the watchlist open. SetUp waits until all eight simulator rows
// are in the model.
class PriceAlertWatchlistGui : public ShellGui {
protected:
    void SetUp() override {
        ShellGui::SetUp();
        ASSERT_TRUE(logInThroughTheWindow());
        panel = qobject_cast<KVFavoriteStocksWindowController*>(
            delegate->mainWindowController()->showWindowControllerClass(
                QStringLiteral("KVFavoriteStocksWindowController")));
        ASSERT_TRUE(panel);
        ASSERT_TRUE(waitUntil([this] { return panel->stocksModel->rowCount() == 8; }));
    }

    QPoint rowPoint(int row) const {
        KVTableView* view = panel->stocksTableView;
        // 4 pixels into column 1 and 6 pixels below the row's top, inside the row's cell.
        return QPoint(view->columnViewportPosition(1) + 4, view->rowViewportPosition(row) + 6);
    }
    // A right-click on the row, then "价格提醒" in the menu it opens.
    void chooseAlertOnRow(int row) {
        // The right-click puts the pointer on the row, and the separately sent context-menu event
        // is what opens the menu.
        QWidget* viewport = panel->stocksTableView->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, rowPoint(row));
        QContextMenuEvent menu(QContextMenuEvent::Mouse, rowPoint(row), viewport->mapToGlobal(rowPoint(row)));
        QApplication::sendEvent(viewport, &menu);
        ASSERT_TRUE(panel->stocksMenu->isVisible());
        ASSERT_EQ(panel->alertMenuItem->text(), QStringLiteral("价格提醒"));
        ASSERT_TRUE(panel->alertMenuItem->isEnabled());
        QTest::mouseClick(panel->stocksMenu, Qt::LeftButton, {},
                          panel->stocksMenu->actionGeometry(panel->alertMenuItem).center());
    }
    // Returns the first visible sheet among the main window's children; hidden sheets from earlier
    // may still exist.
    KVPriceAlertSheet* openSheet() const {
        const QList<KVPriceAlertSheet*> sheets =
            delegate->mainWindowController()->findChildren<KVPriceAlertSheet*>();
        for (KVPriceAlertSheet* sheet : sheets)
            if (sheet->isVisible()) return sheet;
        return nullptr;
    }
    // Always row 0's name cell, which carries the bell and its tooltip.
    QVariant cell(int role) const {
        return panel->stocksModel->data(panel->stocksModel->index(0, KVFavoriteStocksModel::NameColumn),
                                        role);
    }
    // Icons are compared by cacheKey, so this matches only if kvIcon gives out copies of one icon
    // per name.
    bool showsMark(const QString& image) const {
        const QVariant icon = cell(Qt::DecorationRole);
        return icon.isValid() && icon.value<QIcon>().cacheKey() == kvIcon(image).cacheKey();
    }

    NotificationRecorder recorder;
    KVFavoriteStocksWindowController* panel = nullptr;
};

} // namespace

TEST_F(PriceAlertWatchlistGui, TheRowCarriesTheBellWhileTheAlertIsFired) {
    const QString code = panel->stocksModel->symbolAt(0)->code();
    ASSERT_TRUE(KVPriceAlertMonitor::activeMonitor());
    EXPECT_FALSE(cell(Qt::DecorationRole).isValid());

    // A low price far above the market: the simulator's own price fires it.
    chooseAlertOnRow(0);
    KVPriceAlertSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->code(), code);
    // A low limit of 99999 is far above the market, so the simulator's own price fires it.
    sheet->lowPriceField->setText(QStringLiteral("99999"));
    sheet->okButton->click();
    // The firing price comes from the simulator's pushes, so the test waits rather than posting
    // one.
    ASSERT_TRUE(waitUntil([this] { return recorder.shown.size() == 1; }));
    EXPECT_TRUE(recorder.shown[0].body.startsWith(code + QLatin1Char(' ')));
    EXPECT_TRUE(recorder.shown[0].body.endsWith(QStringLiteral("，已跌至提醒价 99999.000")));
    EXPECT_TRUE(showsMark(QStringLiteral("alert-fired")));
    EXPECT_TRUE(cell(Qt::ToolTipRole).toString().contains(QStringLiteral("已跌至提醒价 99999.000")));

    // A price above the limit re-arms it: the bell turns faint.
    postPrice(code, 100000000, 1000);
    EXPECT_TRUE(showsMark(QStringLiteral("alert-set")));
    EXPECT_EQ(cell(Qt::ToolTipRole).toString(), QStringLiteral("已设价格提醒"));
    EXPECT_EQ(recorder.shown.size(), 1);

    // The simulator's next price crosses again.
    ASSERT_TRUE(waitUntil([this] { return recorder.shown.size() == 2; }, 20000));
    EXPECT_TRUE(showsMark(QStringLiteral("alert-fired")));

    // Cleared on the sheet: no bell, and the row is told to repaint.
    panel->onPriceAlert();
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->lowPriceField->text(), QStringLiteral("99999.000"));
    // Flushing first keeps earlier queued changes out of the spy.
    panel->stocksModel->flushChanges();
    QSignalSpy repaint(panel->stocksModel, &QAbstractItemModel::dataChanged);
    sheet->clearButton->click();
    panel->stocksModel->flushChanges();
    ASSERT_FALSE(repaint.isEmpty());
    // The first repaint range starts at row 0, the row whose bell was removed.
    EXPECT_EQ(repaint.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_FALSE(cell(Qt::DecorationRole).isValid());
    // No longer the tooltip shown while an alert is merely set.
    EXPECT_NE(cell(Qt::ToolTipRole).toString(), QStringLiteral("已设价格提醒"));
}

namespace {

// The desktop's notification service, as far as the terminal uses it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One "app|summary|body" entry per call received.
    QStringList calls;

public slots:
    // Matches the freedesktop Notify method, so calls made on the bus reach this slot. It returns
    // the call count, which is a nonzero id.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        (void)replaces, (void)icon, (void)actions, (void)hints, (void)timeout;
        calls.append(app + QLatin1Char('|') + summary + QLatin1Char('|') + body);
        return uint(calls.size());
    }
};

// Collects every log line as text; the lock serialises logMessage against text().
class LogCapture : public LogSink {
public:
    void logMessage(const LogMessage& message) override {
        std::lock_guard lock(mutex_);
        text_ += QString::fromStdString(message.text) + QLatin1Char('\n');
    }
    QString text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::mutex mutex_;
    QString text_;
};

// Polls done, handling events for up to 20 ms between checks until it holds or ms run out. A
// condition already true returns at once.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(DesktopNotifierGui, NotifiesOverTheSessionBusAndOnlyLogsWhenNoServiceAnswers) {
    // A session bus of this test's own, without a notification service at first.
    QProcess daemon;
    // --print-address=1 writes the new bus's address to stdout, and its first line is read below.
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    // scripts/setup installs dbus-daemon: its absence is a broken machine, not a reason to pass.
    ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon did not start";
    ASSERT_TRUE(waitFor([&daemon] { return daemon.canReadLine(); }));
    const QByteArray address = daemon.readLine().trimmed();
    // Set before the first notify, so the notifier connects to this private bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    auto log = std::make_shared<LogCapture>();
    Logger::shared().addLogger(log);

    // No service holds the notification name yet, so this may only be logged, with its body.
    KVDesktopNotifier::notify(QStringLiteral("价格提醒"), QStringLiteral("nobody listens"));
    EXPECT_TRUE(waitFor([&log] {
        // Flushed on every poll so lines already logged reach the capture.
        Logger::shared().flush();
        return log->text().contains(QStringLiteral("desktop notification not shown")) &&
               log->text().contains(QStringLiteral("nobody listens"));
    }));

    {
        // A second, named connection owns the service, apart from whatever connection the notifier
        // uses.
        QDBusConnection desktop = QDBusConnection::connectToBus(QString::fromUtf8(address), "desktop");
        ASSERT_TRUE(desktop.isConnected());
        FakeNotifications service;
        ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));
        KVDesktopNotifier::notify(QStringLiteral("价格提醒"), QStringLiteral("00700 现价 10.000"));
        // waitFor keeps the event loop running, which is what lets the incoming D-Bus call be
        // delivered to the slot.
        ASSERT_TRUE(waitFor([&service] { return !service.calls.isEmpty(); }));
        EXPECT_EQ(service.calls, QStringList{QCoreApplication::applicationName() +
                                             QStringLiteral("|价格提醒|00700 现价 10.000")});
        // Unregistered while service is still in scope, before it is destroyed.
        desktop.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    Logger::shared().removeLogger(log);
    Logger::shared().flush();
    // The shown notification must not have been logged as well.
    EXPECT_FALSE(log->text().contains(QStringLiteral("00700")));
    // Stops the private bus.
    daemon.terminate();
    daemon.waitForFinished(5000);
}

#include "test_price_alerts.moc"
