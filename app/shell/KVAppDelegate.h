#pragma once
// The owner of the program's top-level windows. The user sees one screen at a time: the login
// window, the main window or the lock window; the screens ask the delegate to switch. It also runs
// the automatic lock (time spent in the background, settings 2121 and 2122), opens web pages and
// sends the device report when the program ends.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class KVLockWindowController;
class KVLoginWindowController;
class KVMainWindowController;
class KVSecretStore;
class KVUpgradeWindowController;
class QSystemTrayIcon;
class QWidget;

class KVAppDelegate : public QObject {
    Q_OBJECT

public:
    // demo: the program runs against the built-in demo broker (shown in the titles).
    KVAppDelegate(KVSecretStore& secrets, bool demo, QObject* parent = nullptr);
    ~KVAppDelegate() override;

    // The one delegate of the program; null before it is made.
    static KVAppDelegate* shared();

    // Launch finished: the machine's address to the data center, then the login window.
    void applicationDidFinishLaunching();

    void showLoginWindowController();
    void showMainWindowController();
    void showLockWindowController();

    // Menu and toolbar actions.
    void onAppLock();
    void onAppQuit();
    void onAppWebLink(int pageId);
    void onToolLogout();
    void onAppUpgrade();

    KVLoginWindowController* loginWindowController() const { return loginWindowController_.get(); }
    KVMainWindowController* mainWindowController() const { return mainWindowController_.get(); }
    KVLockWindowController* lockWindowController() const { return lockWindowController_.get(); }
    KVUpgradeWindowController* upgradeWindowController() const { return upgradeWindowController_.get(); }
    bool isDemo() const { return demo_; }
    // The automatic lock, while it is counting down.
    const QTimer* screenLockTimer() const {
        return screenLockTimer_.isActive() ? &screenLockTimer_ : nullptr;
    }

signals:
    // The program is about to end.
    void terminateRequested();

private:
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onScreenLockTimerFired();
    void onAboutToQuit();
    void terminate();

    KVSecretStore& secrets_;
    const bool demo_;
    std::unique_ptr<KVLoginWindowController> loginWindowController_;
    std::unique_ptr<KVMainWindowController> mainWindowController_;
    std::unique_ptr<KVLockWindowController> lockWindowController_;
    std::unique_ptr<KVUpgradeWindowController> upgradeWindowController_; // kept once made
    QTimer screenLockTimer_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_; // only to deliver the lock notice
};
