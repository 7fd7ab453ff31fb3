/*
 * Switches between the login, main and lock window controllers, each held in a unique_ptr. Each
 * show method makes the new controller, wires its signals back to the delegate, brings it to the
 * front, and only then resets the controllers it replaces. Most connections are queued, so a
 * controller asking for a switch returns from its own handler before the delegate destroys it. A
 * single-shot timer starts when the application turns inactive with the main window up and
 * auto-lock on. It stops when the application becomes active again; when it fires, the lock window
 * replaces the main window. Quitting goes through terminate, which emits terminateRequested and
 * exits the event loop with code 0.
 */
#include "shell/KVAppDelegate.h"

#include "core/SimConfig.h"
#include "screens/KVPanelCatalog.h"
#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "shell/KVLockWindowController.h"
#include "shell/KVLoginWindowController.h"
#include "shell/KVMainWindowController.h"
#include "shell/KVObjects.h"
#include "shell/KVParentView.h"
#include "shell/KVUpgradeWindowController.h"
#include "shell/KVWebLink.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVConfirmWindowController.h"

#include <QApplication>
#include <QLineEdit>
#include <QSystemTrayIcon>

namespace {

// Set by each constructor and cleared only by the destructor of the delegate it still points to.
KVAppDelegate* gShared = nullptr;

constexpr uint16_t kSettingConfirmQuit = 2101;
constexpr uint16_t kSettingAutoLock = 2121;
constexpr uint16_t kSettingAutoLockMinutes = 2122;
// Used when the minutes setting is zero or below: 1800 s, that is 30 minutes.
constexpr int kDefaultAutoLockSeconds = 1800;
constexpr uint16_t kClickLock = 30531;
constexpr uint16_t kClickQuit = 30535;

// Show, raise and activate together put the window above the others and give it keyboard focus.
void bringToFront(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

KVAppDelegate::KVAppDelegate(KVSecretStore& secrets, bool demo, QObject* parent)
    : QObject(parent), secrets_(secrets), demo_(demo) {
    gShared = this;
    kvRegisterPanelClasses();
    // Single-shot: one background period locks at most once.
    screenLockTimer_.setSingleShot(true);
    connect(&screenLockTimer_, &QTimer::timeout, this, &KVAppDelegate::onScreenLockTimerFired);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &KVAppDelegate::onApplicationStateChanged);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &KVAppDelegate::onAboutToQuit);
}

KVAppDelegate::~KVAppDelegate() {
    if (gShared == this) gShared = nullptr;
}

KVAppDelegate* KVAppDelegate::shared() {
    return gShared;
}

void KVAppDelegate::applicationDidFinishLaunching() {
    const QString mac = KVObjects::machineMAC();
    // An empty address leaves the data center's value as it was.
    if (!mac.isEmpty()) KVObjects::data()->setAppMac(mac);
    showLoginWindowController();
}

void KVAppDelegate::showLoginWindowController() {
    // Assigning destroys any previous login controller before the new one is wired.
    loginWindowController_ = std::make_unique<KVLoginWindowController>(secrets_);
    KVLoginWindowController* login = loginWindowController_.get();
    if (demo_) {
        login->setWindowTitle(login->windowTitle() + QStringLiteral(" (") + tr("演示券商") +
                              QLatin1Char(')'));
        // First start against the demo broker: its account is filled in, ready to log in.
        if (login->loginField->text().isEmpty()) {
            const SimDemoAccount account;
            login->loginField->setText(account.email);
            login->passwordField->setText(account.password);
        }
    }
    // Queued, so the login controller's emit returns before showMainWindowController resets
    // loginWindowController_ and destroys it.
    connect(login, &KVLoginWindowController::loginFinished, this, &KVAppDelegate::showMainWindowController,
            Qt::QueuedConnection);
    connect(login, &KVLoginWindowController::quitRequested, this, &KVAppDelegate::terminate,
            Qt::QueuedConnection);
    bringToFront(login);
    // Reset only after the login window is in front, so the screen never goes without a window.
    mainWindowController_.reset();
    lockWindowController_.reset();
}

void KVAppDelegate::showMainWindowController() {
    // A fresh main controller each time; unlocking builds a new one because
    // showLockWindowController destroyed the old.
    mainWindowController_ = std::make_unique<KVMainWindowController>(demo_);
    KVMainWindowController* main = mainWindowController_.get();
    connect(main, &KVMainWindowController::lockRequested, this, &KVAppDelegate::onAppLock,
            Qt::QueuedConnection);
    connect(main, &KVMainWindowController::logoutRequested, this, &KVAppDelegate::onToolLogout,
            Qt::QueuedConnection);
    connect(main, &KVMainWindowController::quitRequested, this, &KVAppDelegate::onAppQuit,
            Qt::QueuedConnection);
    // Direct connection: the upgrade window destroys no controller, so the emitting main window
    // stays alive.
    connect(main, &KVMainWindowController::upgradeRequested, this, &KVAppDelegate::onAppUpgrade);
    // Unlike onToolLogout, this goes to the login window without calling the service's logout.
    connect(main, &KVMainWindowController::forcedLogout, this, &KVAppDelegate::showLoginWindowController,
            Qt::QueuedConnection);
    bringToFront(main);
    lockWindowController_.reset();
    loginWindowController_.reset();
}

void KVAppDelegate::showLockWindowController() {
    lockWindowController_ = std::make_unique<KVLockWindowController>();
    KVLockWindowController* lock = lockWindowController_.get();
    connect(lock, &KVLockWindowController::unlocked, this, &KVAppDelegate::showMainWindowController,
            Qt::QueuedConnection);
    connect(lock, &KVLockWindowController::quitRequested, this, &KVAppDelegate::terminate,
            Qt::QueuedConnection);
    bringToFront(lock);
    // The login controller is left alone; coming from the main window, it is already null.
    mainWindowController_.reset();
}

void KVAppDelegate::onAppLock() {
    showLockWindowController();
    KVObjects::data()->logClickKey(kClickLock);
}

void KVAppDelegate::onAppUpgrade() {
    // Made on first use and kept, so later calls only bring the same window forward.
    if (!upgradeWindowController_) upgradeWindowController_ = std::make_unique<KVUpgradeWindowController>();
    bringToFront(upgradeWindowController_.get());
}

void KVAppDelegate::onToolLogout() {
    // The service logs out before the new login window is made.
    KVObjects::service()->logout();
    showLoginWindowController();
}

void KVAppDelegate::onAppQuit() {
    KVObjects::data()->logClickKey(kClickQuit);
    // With a login window up or no main window, the program quits at once, without the question.
    if (loginWindowController_ || !mainWindowController_) {
        terminate();
        return;
    }
    mainWindowController_->parentView()->setActiveView(nullptr);
    // Terminates from the event loop, after the sheet (or the question's absence) has finished.
    KVConfirmWindowController::sharedInstance()->showMessage(
        tr("确认要退出应用吗？"), kSettingConfirmQuit, mainWindowController_.get(),
        [this] { QMetaObject::invokeMethod(this, &KVAppDelegate::terminate, Qt::QueuedConnection); });
}

void KVAppDelegate::onAppWebLink(int pageId) {
    kvOpenWebPage(pageId);
}

void KVAppDelegate::onApplicationStateChanged(Qt::ApplicationState state) {
    // Coming back to the front cancels any countdown.
    if (state == Qt::ApplicationActive) {
        screenLockTimer_.stop();
        return;
    }
    // Only Qt::ApplicationInactive with a main window starts a countdown; other states leave the
    // timer as it is.
    if (state != Qt::ApplicationInactive || !mainWindowController_) return;
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    if (!defaults.boolForUserKey(kSettingAutoLock)) return;
    const int minutes = defaults.integerForUserKey(kSettingAutoLockMinutes);
    // A new period in the background starts a full interval.
    screenLockTimer_.start(minutes > 0 ? minutes * 60 * 1000 : kDefaultAutoLockSeconds * 1000);
}

void KVAppDelegate::onScreenLockTimerFired() {
    // If the main window has gone since the countdown started, the user is sent to the login
    // window instead of the lock window.
    if (!mainWindowController_) {
        showLoginWindowController();
        return;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
        // The tray icon is made once and kept in trayIcon_; the notice is shown only where the
        // platform supports tray messages.
        if (!trayIcon_) trayIcon_ = std::make_unique<QSystemTrayIcon>(qApp->windowIcon());
        trayIcon_->show();
        trayIcon_->showMessage(tr("应用锁定"), QString());
    }
    showLockWindowController();
}

void KVAppDelegate::onAboutToQuit() {
    // Fire and forget: the report is not waited for.
    KVObjects::service()->uploadLogWithDeviceInfo(KVObjects::deviceReport());
}

void KVAppDelegate::terminate() {
    emit terminateRequested();
    // The signal is emitted before the exit request, so directly connected slots run while the
    // event loop still runs.
    QCoreApplication::exit(0);
}
