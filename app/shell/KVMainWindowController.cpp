#include "shell/KVMainWindowController.h"

#include "shell/KVObjects.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

KVMainWindowController::KVMainWindowController(bool demo, QWidget* parent) : QMainWindow(parent) {
    const KLUserRef user = KVObjects::user();
    QString title = tr("凯沃操盘手");
    if (user && !user->name().isEmpty()) title += QStringLiteral(" - ") + user->name();
    if (demo) title += QStringLiteral(" (") + tr("演示券商") + QLatin1Char(')');
    setWindowTitle(title);

    QToolBar* toolbar = addToolBar(tr("工具栏"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    lockAction = toolbar->addAction(tr("锁定"));
    logoutAction = toolbar->addAction(tr("注销"));
    quitAction = toolbar->addAction(tr("退出"));
    connect(lockAction, &QAction::triggered, this, &KVMainWindowController::lockRequested);
    connect(logoutAction, &QAction::triggered, this, &KVMainWindowController::logoutRequested);
    connect(quitAction, &QAction::triggered, this, &KVMainWindowController::quitRequested);

    statusLabel = new QLabel(demo ? tr("已连接演示券商") : tr("已连接"), this);
    statusBar()->addWidget(statusLabel);
    resize(1200, 760);
}

void KVMainWindowController::closeEvent(QCloseEvent* event) {
    // Closing the main window is quitting, with its question.
    event->ignore();
    emit quitRequested();
}
