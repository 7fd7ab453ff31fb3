#pragma once
// The logged-in workspace: toolbar, status line and the panel area in which the trading screens
// live as free-floating panels. The open panels and their frames are saved per user (setting
// 34465) and come back with the next main window.

#include "model/KLOrder.h"
#include "shell/KVChildView.h"
#include "widgets/KVSheet.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class KVChildViewController;
class KVPreferencesWindowController;
class ReachabilityMonitor;
class KVOrderPasswordWindowController;
class KVPasswordEditWindowController;
class KVParentView;
class QAction;
class QLabel;
class QScrollArea;
class QToolBar;

class KVMainWindowController : public QMainWindow, public KVChildViewDelegate, public KVSheetHost {
    Q_OBJECT

public:
    static constexpr uint16_t kLayoutSetting = 34465;

    explicit KVMainWindowController(bool demo, QWidget* parent = nullptr);
    ~KVMainWindowController() override;

    // Raises the open panel of exactly that class, or opens a new one; null for an unknown class.
    KVChildViewController* showWindowControllerClass(const QString& className);
    // Adds the panel (the window takes it), centred in the area, and raises it.
    void showWindowController(KVChildViewController* controller);
    // A new order panel for the order; several can be open.
    KVChildViewController* showOrderController(const KLOrderRef& order);
    // Fills the front ordinary order panel whose stock is free (a new one when none is open) with
    // a stock, a price and a quantity (one board lot for 0), and raises it: a double-click on a row
    // elsewhere.
    void fillOrderPanel(const QString& code, int32_t price, uint64_t quantity);
    // The preferences window, at the tab of that index (the first for anything else).
    void onToolPreference(int tab = 0);

    // Toolbar actions (each records its usage click).
    void onToolOrderNormal();
    void onToolOrderAuction();
    void onToolOrderCondition();

    void childViewDidBecomeActive(KVChildView* view) override;
    void childViewShouldClose(KVChildView* view) override;

    void saveChildWindowState();
    void restoreChildWindowState();
    // Closes every panel and opens the default layout again.
    void restoreDefaultLayout();

    // Trading lock and unlock: fromUser when the toolbar item was pressed.
    void onTradeLock(bool fromUser);
    bool tradeLocked() const { return tradeLocked_; }
    KVOrderPasswordWindowController* orderPasswordController() const { return orderPasswordController_; }
    KVPasswordEditWindowController* passwordEditController() const { return passwordEditController_; }

    // Back to front; the last one is active.
    const std::vector<KVChildViewController*>& childControllers() const { return childControllers_; }
    KVParentView* parentView() const { return parentView_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    KVPreferencesWindowController* preferencesController() const { return prefsController_; }

    QRect sheetAttachmentRect() const override;

    // Every action of the toolbar and the menus carries its panel class (property "kvPanelClass")
    // when it opens a panel of that class.
    QToolBar* toolbar = nullptr;
    QAction* toolTradeLock = nullptr;
    QAction* lockAction = nullptr;
    QAction* logoutAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* preferenceAction = nullptr;
    QAction* accountItem = nullptr;
    QAction* systemNoticeItem = nullptr;
    QAction* onlineConsultationItem = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* statusImageView = nullptr;
    // Shown while the market connection is lost: prices on screen are not moving.
    QLabel* marketDownLabel = nullptr;

signals:
    void lockRequested();
    void upgradeRequested();
    void logoutRequested();
    void quitRequested();
    // The server ended the session; the user has read why.
    void forcedLogout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildMenus();
    // An action that opens a panel of that class (recorded in its "kvPanelClass" property).
    QAction* panelAction(const QString& text, const QString& image, const QString& panelClass,
                         std::function<void()> open);
    void showTips(const QVariantMap& counts);
    void startReachability();
    void fitAreaToVisible();
    KVChildViewController* findPanel(const QString& className) const;
    void renumber();
    void raise(KVChildViewController* controller);
    void observe();
    void setTradeLocked(bool locked);
    void setConnected(bool connected);
    void showTradeFailure(const QString& message);

    QScrollArea* scrollArea_ = nullptr;
    KVParentView* parentView_ = nullptr;
    std::vector<KVChildViewController*> childControllers_;
    bool tradeLocked_ = true;
    KVOrderPasswordWindowController* orderPasswordController_ = nullptr;
    KVPasswordEditWindowController* passwordEditController_ = nullptr;
    KVPreferencesWindowController* prefsController_ = nullptr;
    std::unique_ptr<ReachabilityMonitor> reachability_;
    QList<QAction*> panelActions_;
    bool fitting_ = false;
};
