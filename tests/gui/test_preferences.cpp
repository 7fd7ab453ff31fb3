// The preferences window against the simulator: each setting as stored here, as the server keeps it
// for the user's other machines, and as the open screens apply it.
#include "gui/gui_fixture.h"
#include "screens/preferences/KVPrefAlertViewController.h"
#include "screens/preferences/KVPrefPrivacyViewController.h"
#include "screens/preferences/KVPrefQuantityViewController.h"
#include "screens/preferences/KVPrefRegularViewController.h"
#include "screens/preferences/KVPreferencesWindowController.h"
#include "screens/watchlist/KVFavoriteStocksModel.h"
#include "screens/watchlist/KVFavoriteStocksWindowController.h"
#include "service/KLNotifications.h"
#include "shell/KVMainWindowController.h"
#include "support/KLUserDefaults.h"
#include "support/kl_test_util.h"
#include "widgets/KVQuoteFreshness.h"
#include "widgets/KVTheme.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <optional>

namespace {

// Fixture that drives the preferences window of a logged-in shell. SetUp records the demo
// account's user id so that server() and setServer() read and write that account's settings in the
// simulator's store. Tests reach the window only through open().
class PreferencesGui : public ShellGui {
protected:
    // ShellGui's set-up with a market that moves only when told, so nothing but what is tested
    // repaints a price.
    void configure(SimConfig& config) override { config.pushIntervalMs = 0; }
    // ShellGui::SetUp must run first, because it creates sim, delegate and service. A failed login
    // is fatal in SetUp, so the test body never runs against a logged-out window.
    void SetUp() override {
        ShellGui::SetUp();
        ASSERT_TRUE(logInThroughTheWindow());
        // userId stays 0 until here; server() and setServer() pass it to the store.
        userId = sim->findAccount(QString::fromLatin1(kDemoLogin))->userId;
    }

    KVMainWindowController* main() { return delegate->mainWindowController(); }
    // Asks the main window to show the given tab, then fetches its preferences controller. A
    // failed wait for activation is recorded, but the controller is still returned.
    KVPreferencesWindowController* open(int tab) {
        main()->onToolPreference(tab);
        KVPreferencesWindowController* prefs = main()->preferencesController();
        // Focus moves between fields only in the active window.
        EXPECT_TRUE(waitUntil([prefs] { return prefs->isActiveWindow(); }));
        return prefs;
    }
    // A click on the button's box, where a click takes.
    static void click(QAbstractButton* button) {
        // The empty flags argument means no modifier keys. The point is 6 pixels in from the left
        // edge at half the height: a 20-pixel-high button is clicked at (6, 10).
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Every test reads and writes this one process-wide defaults object, so a value set here is
    // the value the window reads.
    static KLUserDefaults& local() { return KLUserDefaults::standardUserDefaults(); }

    // The account's copy of a setting on the server.
    std::optional<uint32_t> server(uint16_t key) {
        // The store is queried on the simulator object's thread. BlockingQueuedConnection holds
        // this call until the lambda has filled found, which is why capturing by reference works.
        // It also needs sim to live on a thread other than the test's, since a blocking queued
        // call into the caller's own thread deadlocks.
        SimServer* s = sim.get();
        std::vector<SimSetting> found;
        QMetaObject::invokeMethod(
            s, [&] { found = s->store().settings(userId, {key}); }, Qt::BlockingQueuedConnection);
        // Returns nullopt when the account has no stored value, and nullopt compares unequal to
        // every value in serverReaches.
        for (const auto& [k, value] : found)
            if (k == key) return value;
        return std::nullopt;
    }
    // Writes straight into the store and bypasses the application's upload path, so the window's
    // local copy and the server copy can be made to differ.
    void setServer(uint16_t key, uint32_t value) {
        SimServer* s = sim.get();
        QMetaObject::invokeMethod(
            s,
            [&] {
                s->store().storeSettings(userId, {{key, value}});
            },
            Qt::BlockingQueuedConnection);
    }
    // Uploads arrive asynchronously, so this polls until the account's copy equals value or
    // waitUntil gives up.
    bool serverReaches(uint16_t key, uint32_t value) {
        return waitUntil([&] { return server(key) == value; });
    }
    // Uploads sent before this one have been applied once it has.
    bool uploadsSettled() {
        // The static mark is shared by every call in the process, so each call uploads a value
        // never used before: 1001 first, then 1002. A write from an earlier call can therefore
        // never satisfy this call's wait.
        static uint32_t mark = 1000;
        ++mark;
        // Goes through the same session upload path as the window's own changes; key 2175 serves
        // only as the probe.
        service->sessionSettingsUpload({{2175, mark}});
        return serverReaches(2175, mark);
    }

    // Clears the field by select-all and Backspace, then types, so the field receives key events
    // as it would from a user rather than a programmatic setText.
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // Set once in SetUp.
    uint64_t userId = 0;
};

} // namespace

// The server starts at 1, so only the later "on" can be seen arriving, and the "off" must leave it
// untouched.
TEST_F(PreferencesGui, TurningTheLockOffAndOnUploadsOnlyTheOn) {
    setServer(2121, 1);
    KVPrefPrivacyViewController* privacy = open(KVPreferencesWindowController::PrivacyTab)->privacyTab();
    ASSERT_TRUE(privacy->isVisible());
    EXPECT_TRUE(privacy->enableButton->isChecked());
    EXPECT_TRUE(privacy->minutesField->isEnabled());

    // Turning the setting off changes the local copy and disables the minutes field at once.
    click(privacy->disableButton);
    EXPECT_FALSE(local().boolForUserKey(2121));
    EXPECT_FALSE(privacy->minutesField->isEnabled());
    // Once the probe upload has landed, any upload caused by the click would have landed too, so a
    // server copy still at 1 shows that nothing was sent for the "off".
    ASSERT_TRUE(uploadsSettled());
    EXPECT_EQ(server(2121), 1u);

    // The server's copy is made different behind the window's back, so the "on" shows when it comes.
    setServer(2121, 0);
    click(privacy->enableButton);
    EXPECT_TRUE(local().boolForUserKey(2121));
    EXPECT_TRUE(privacy->minutesField->isEnabled());
    // setServer put the server copy at 0, so reaching 1 can only come from this click.
    EXPECT_TRUE(serverReaches(2121, 1));
}

// A stored 0 counts as no delay set, and the field shows 30 for it.
TEST_F(PreferencesGui, TheLockDelayIsStoredAsTypedButNeverAsZero) {
    local().setInteger(0, 2122);
    KVPrefPrivacyViewController* privacy = open(KVPreferencesWindowController::PrivacyTab)->privacyTab();
    EXPECT_EQ(privacy->minutesField->text(), QStringLiteral("30")); // none set reads as 30

    // The value is stored and uploaded while typing; no Return is needed.
    retype(privacy->minutesField, QStringLiteral("45"));
    EXPECT_EQ(local().integerForUserKey(2122), 45);
    EXPECT_TRUE(serverReaches(2122, 45));

    // 0 would make the next login write every default again: nothing is stored or sent for it, and
    // the field shows the delay in force once left.
    retype(privacy->minutesField, QStringLiteral("0"));
    QTest::keyClick(privacy->minutesField, Qt::Key_Return);
    EXPECT_EQ(local().integerForUserKey(2122), 45);
    EXPECT_EQ(privacy->minutesField->text(), QStringLiteral("45"));
    // The probe shows that no upload of 0 was still in flight, so the server copy staying at 45 is
    // final.
    ASSERT_TRUE(uploadsSettled());
    EXPECT_EQ(server(2122), 45u);
}

// The first quantity field starts at 300; the second starts at a stored 0, which it shows as
// empty.
TEST_F(PreferencesGui, AnEmptiedQuantityStoresZeroAndShowsEmptyNextTime) {
    local().setInteger(300, 2171);
    local().setInteger(0, 2172);
    KLNotificationRecorder announced({kKLNotifyQuantityFavChange});
    KVPreferencesWindowController* prefs = open(KVPreferencesWindowController::QuantityTab);
    KVPrefQuantityViewController* quantities = prefs->quantityTab();
    QLineEdit* first = quantities->quantityFields[0];
    QLineEdit* second = quantities->quantityFields[1];
    EXPECT_EQ(first->text(), QStringLiteral("300"));
    EXPECT_TRUE(second->text().isEmpty());

    retype(first, QString());
    // Leaving the field with Tab is what commits the emptied value.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    // integerForUserKey reads 0 for no stored value as well (see the stale-limit test), so isValid
    // is what shows a 0 was actually written.
    EXPECT_TRUE(local().objectForUserKey(2171).isValid());
    EXPECT_EQ(local().integerForUserKey(2171), 0);
    EXPECT_EQ(announced.count(kKLNotifyQuantityFavChange), 1);
    EXPECT_TRUE(serverReaches(2171, 0));

    // Whole share counts only; Tab and back-tab go round the five fields.
    QTest::keyClicks(second, QStringLiteral("1.5-2"));
    EXPECT_EQ(second->text(), QStringLiteral("152"));
    QTest::keyClick(second, Qt::Key_Backtab);
    EXPECT_TRUE(first->hasFocus());
    // The back-tab out of the second field committed its 152.
    EXPECT_EQ(local().integerForUserKey(2172), 152);
    // Back-tab from the first field wraps to the fifth, and Tab from the fifth wraps back to the
    // first.
    QTest::keyClick(first, Qt::Key_Backtab);
    EXPECT_TRUE(quantities->quantityFields[4]->hasFocus());
    QTest::keyClick(quantities->quantityFields[4], Qt::Key_Tab);
    EXPECT_TRUE(first->hasFocus());
    // Passing through fields without typing writes nothing.
    EXPECT_EQ(announced.count(kKLNotifyQuantityFavChange), 2);

    // first and second are still used after closing and reopening, so the test relies on the
    // window keeping the same field widgets.
    prefs->close();
    open(KVPreferencesWindowController::QuantityTab);
    EXPECT_TRUE(first->text().isEmpty());
    EXPECT_EQ(second->text(), QStringLiteral("152"));
}

// Picks a watchlist row whose price differs from the previous close, so that its colour depends on
// the rise/fall setting.
TEST_F(PreferencesGui, AColourChangeRecoloursAnOpenPriceDisplay) {
    auto* panel = qobject_cast<KVFavoriteStocksWindowController*>(
        main()->showWindowControllerClass(QStringLiteral("KVFavoriteStocksWindowController")));
    ASSERT_TRUE(panel);
    KVFavoriteStocksModel* model = panel->stocksModel;
    // A row whose price has moved from the previous close.
    int row = -1;
    ASSERT_TRUE(waitUntil([&] {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->symbolAt(r)->price() != 0 && model->symbolAt(r)->change() != 0) row = r;
        // Pushes are off in configure, so the market is advanced only while no row qualifies.
        if (row < 0) sim->advanceMarket();
        return row >= 0;
    }));
    settle();
    const bool rising = model->symbolAt(row)->change() > 0;
    const QModelIndex price = model->index(row, KVFavoriteStocksModel::PriceColumn);
    const QColor red = QColor::fromRgbF(0.73f, 0.03f, 0.0f);
    const QColor green = QColor::fromRgbF(0.29f, 0.51f, 0.17f);
    // With key 2002 set, a rise is painted red and a fall green, as the next check shows.
    ASSERT_TRUE(local().boolForUserKey(2002));
    EXPECT_EQ(model->data(price, Qt::ForegroundRole).value<QColor>(), rising ? red : green);

    KVPrefRegularViewController* regular = open(KVPreferencesWindowController::RegularTab)->regularTab();
    EXPECT_TRUE(regular->redIncreaseButton->isChecked());
    // Flushing before the spy is attached keeps changes queued before the click out of the spy.
    model->flushChanges();
    QSignalSpy repainted(model, &QAbstractItemModel::dataChanged);
    click(regular->greenIncreaseButton);
    EXPECT_FALSE(local().boolForUserKey(2002));
    EXPECT_FALSE(KVTheme::currentTheme().redIncrease());
    model->flushChanges();
    ASSERT_FALSE(repainted.isEmpty());
    // The first dataChanged range must span the chosen row, so the open display repaints it.
    EXPECT_LE(repainted.first().at(0).toModelIndex().row(), row);
    EXPECT_GE(repainted.first().at(1).toModelIndex().row(), row);
    EXPECT_EQ(model->data(price, Qt::ForegroundRole).value<QColor>(), rising ? green : red);
    EXPECT_TRUE(serverReaches(2002, 0));
}

// All seven keys start true, so each click is seen turning its box off locally and on the server.
TEST_F(PreferencesGui, PromptsAndLanguageAreStoredAndShownAgain) {
    const QList<uint16_t> keys = {2151, 2152, 2153, 2154, 2155, 2156, 2101};
    for (uint16_t key : keys)
        local().setBool(true, key);
    KVPreferencesWindowController* prefs = open(KVPreferencesWindowController::AlertTab);
    KVPrefAlertViewController* alert = prefs->alertTab();
    EXPECT_FALSE(alert->hintImageView->pixmap().isNull());
    // The boxes come back in ascending key order, so 2101 leads, unlike in keys.
    ASSERT_EQ(alert->boxes.keys(), (QList<uint16_t>{2101, 2151, 2152, 2153, 2154, 2155, 2156}));
    for (uint16_t key : keys) {
        QCheckBox* box = alert->boxes.value(key);
        EXPECT_TRUE(box->isChecked()) << key;
        click(box);
        EXPECT_FALSE(local().boolForUserKey(key)) << key;
        EXPECT_TRUE(serverReaches(key, 0)) << key;
    }
    // Read again whenever the tab is shown: a change from elsewhere appears.
    local().setBool(true, 2153);
    // Closing and reopening rereads every key, so 2153, set behind the window's back, is shown
    // checked again.
    prefs->close();
    open(KVPreferencesWindowController::AlertTab);
    EXPECT_TRUE(alert->boxes.value(2153)->isChecked());
    EXPECT_FALSE(alert->boxes.value(2151)->isChecked());

    // Reopening on another tab reuses the same window and switches its current tab.
    KVPrefRegularViewController* regular = open(KVPreferencesWindowController::RegularTab)->regularTab();
    EXPECT_EQ(prefs->tabs()->currentWidget(), regular);
    // The language goes into the non-user AppleLanguages key as a one-item list, and
    // chosenLanguage reads it back.
    click(regular->traditionalButton);
    EXPECT_EQ(local().objectForKey(QStringLiteral("AppleLanguages")).toStringList(),
              QStringList{QStringLiteral("zh-Hant")});
    EXPECT_EQ(KVPrefRegularViewController::chosenLanguage(), QStringLiteral("zh-Hant"));
    prefs->close();
    open(KVPreferencesWindowController::RegularTab);
    EXPECT_TRUE(regular->traditionalButton->isChecked());
}

// Only the local key is checked here; the server is never queried for this setting.
TEST_F(PreferencesGui, TheStalePriceLimitIsStoredLocallyAndShownAgain) {
    KVPreferencesWindowController* prefs = open(KVPreferencesWindowController::RegularTab);
    KVPrefRegularViewController* regular = prefs->regularTab();
    EXPECT_EQ(regular->staleSecondsBox->value(), KVQuoteFreshness::kDefaultLimitSeconds);
    // Merely showing the default stores nothing, so the key still reads 0.
    EXPECT_EQ(local().integerForUserKey(KVQuoteFreshness::kLimitSetting), 0); // showing stores nothing
    // setValue alone stores the limit and updates the shared freshness object, without any click
    // or Return.
    regular->staleSecondsBox->setValue(45);
    EXPECT_EQ(local().integerForUserKey(KVQuoteFreshness::kLimitSetting), 45);
    EXPECT_EQ(KVQuoteFreshness::shared().limitSeconds(), 45);
    prefs->close();
    open(KVPreferencesWindowController::RegularTab);
    EXPECT_EQ(regular->staleSecondsBox->value(), 45);
}
