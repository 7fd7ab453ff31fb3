#pragma once
// The logged-in workspace: toolbar, status line and the panel area in which the trading screens
// live as free-floating panels. The open panels and their frames are saved per user (setting
// 34465) and come back with the next main window.

#include "shell/KVChildView.h"

#include <QMainWindow>

#include <vector>

class KVChildViewController;
class KVOrderPasswordWindowController;
class KVPasswordEditWindowController;
class KVParentView;
class QAction;
class QLabel;
class QScrollArea;

class KVMainWindowController : public QMainWindow, public KVChildViewDelegate {
    Q_OBJECT

public:
    static constexpr uint16_t kLayoutSetting = 34465;

    explicit KVMainWindowController(bool demo, QWidget* parent = nullptr);
    ~KVMainWindowController() override;

    // Raises the open panel of exactly that class, or opens a new one; null for an unknown class.
    KVChildViewController* showWindowControllerClass(const QString& className);
    // Adds the panel (the window takes it), centred in the area, and raises it.
    void showWindowController(KVChildViewController* controller);

    void childViewDidBecomeActive(KVChildView* view) override;
    void childViewShouldClose(KVChildView* view) override;

    void saveChildWindowState();
    void restoreChildWindowState();

    // Trading lock and unlock: fromUser when the toolbar item was pressed.
    void onTradeLock(bool fromUser);
    bool tradeLocked() const { return tradeLocked_; }
    KVOrderPasswordWindowController* orderPasswordController() const { return orderPasswordController_; }
    KVPasswordEditWindowController* passwordEditController() const { return passwordEditController_; }

    // Back to front; the last one is active.
    const std::vector<KVChildViewController*>& childControllers() const { return childControllers_; }
    KVParentView* parentView() const { return parentView_; }

    QAction* toolTradeLock = nullptr;
    QAction* lockAction = nullptr;
    QAction* logoutAction = nullptr;
    QAction* quitAction = nullptr;
    QLabel* statusLabel = nullptr;

signals:
    void lockRequested();
    void logoutRequested();
    void quitRequested();
    // The server ended the session; the user has read why.
    void forcedLogout();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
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
};
