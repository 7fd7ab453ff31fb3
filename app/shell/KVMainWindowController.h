#pragma once
// The logged-in workspace. For now the window, its title and status line, and the toolbar actions
// that leave it (lock, log out, quit); the panel area and the trading screens come next.

#include <QMainWindow>

class QAction;
class QLabel;

class KVMainWindowController : public QMainWindow {
    Q_OBJECT

public:
    explicit KVMainWindowController(bool demo, QWidget* parent = nullptr);

    QAction* lockAction = nullptr;
    QAction* logoutAction = nullptr;
    QAction* quitAction = nullptr;
    QLabel* statusLabel = nullptr;

signals:
    void lockRequested();
    void logoutRequested();
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
};
