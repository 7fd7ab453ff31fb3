#include "shell/KVMainWindowController.h"

#include "model/KLOrder.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "shell/KVChildViewController.h"
#include "shell/KVObjects.h"
#include "shell/KVOrderPasswordWindowController.h"
#include "shell/KVPanelGeometry.h"
#include "shell/KVParentView.h"
#include "shell/KVPasswordEditWindowController.h"
#include "shell/KVWebLink.h"
#include "support/KLUserDefaults.h"
#include "widgets/KVAlertWindowController.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace {

constexpr int kLargestSide = 3000;
constexpr uint16_t kClickTradeLock = 30050;
constexpr uint16_t kClickTradeUnlock = 30045;

// The layout a user without a saved one starts with.
QVariantList defaultLayout() {
    QFile file(QStringLiteral(":/windows.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).array().toVariantList();
}

} // namespace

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
    toolTradeLock = toolbar->addAction(tr("解锁交易"));
    toolTradeLock->setObjectName(QStringLiteral("Toolbar_Trading-unlock"));
    connect(toolTradeLock, &QAction::triggered, this, [this] { onTradeLock(true); });
    lockAction = toolbar->addAction(tr("锁定"));
    logoutAction = toolbar->addAction(tr("注销"));
    quitAction = toolbar->addAction(tr("退出"));
    connect(lockAction, &QAction::triggered, this, &KVMainWindowController::lockRequested);
    connect(logoutAction, &QAction::triggered, this, &KVMainWindowController::logoutRequested);
    connect(quitAction, &QAction::triggered, this, &KVMainWindowController::quitRequested);

    statusLabel = new QLabel(demo ? tr("已连接演示券商") : tr("连接到服务器"), this);
    statusBar()->addWidget(statusLabel);

    scrollArea_ = new QScrollArea(this);
    parentView_ = new KVParentView;
    scrollArea_->setWidget(parentView_);
    scrollArea_->setWidgetResizable(true);
    setCentralWidget(scrollArea_);
    resize(1200, 760);
    restoreChildWindowState();
    observe();
}

void KVMainWindowController::observe() {
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, kKLNotifyOrderPasswordRequest,
                       [this](const KLNotification&) { onTradeLock(false); });
    center.addObserver(this, kKLNotifyOrderPasswordResponse, [this](const KLNotification& n) {
        if (n.userInfo.value(kKLResponseResultCode).toInt() == 0)
            setTradeLocked(!tradeLocked_);
        else if (orderPasswordController_)
            orderPasswordController_->showSheet(); // a refused password: the sheet again, empty
    });
    center.addObserver(this, kKLNotifyNetworkStatus, [this](const KLNotification& n) {
        const bool connected = n.userInfo.value(QStringLiteral("Status")).toInt() == 1;
        if (connected) setTradeLocked(true); // every new connection starts with trading locked
        setConnected(connected);
    });
    const auto failure = [this](const KLNotification& n) {
        const QString message = n.userInfo.value(kKLResponseErrorMessage).toString();
        if (n.userInfo.contains(kKLResponseErrorMessage)) showTradeFailure(message);
    };
    center.addObserver(this, kKLNotifyOrderMakeResponse, failure);
    center.addObserver(this, kKLNotifyOrderErrorPush, failure);
    center.addObserver(this, kKLNotifySessionForceQuit, [this](const KLNotification& n) {
        parentView_->setActiveView(nullptr);
        KVAlertWindowController::sharedInstance()->showTitle(
            tr("您的帐户被迫下线！"), n.userInfo.value(kKLResponseErrorMessage).toString(), this, true,
            [this](int) { emit forcedLogout(); });
    });
}

void KVMainWindowController::onTradeLock(bool fromUser) {
    KLTradeService* service = KLTradeService::tradeService();
    if (!tradeLocked_) {
        service->orderPassowrd(QString()); // drops the trading password; the answer relocks
        if (fromUser) KLDataCenter::defaultCenter()->logClickKey(kClickTradeLock);
        return;
    }
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    if (!user) return;
    parentView_->setActiveView(nullptr);
    switch (user->userState()) {
    case 0:
        KVAlertWindowController::sharedInstance()->showTitle(
            tr("您的账户还未开通！"), tr("请点击\"确认\"填写并提交开户资料。"), this, false, [](int ok) {
                if (ok) kvOpenWebPage(kKVPageAccountOpening);
            });
        return;
    case 1:
        KVAlertWindowController::sharedInstance()->showTitle(
            tr("您的账户还未开通！"), tr("您的开户资料已提交，但账户还未开通，请等待工作人员处理"), this,
            true);
        return;
    case 4:
        return; // trading prohibited
    default:
        break;
    }
    if (!user->hasTradePassword()) {
        if (!passwordEditController_) passwordEditController_ = new KVPasswordEditWindowController(this);
        passwordEditController_->showSheet();
        return;
    }
    if (!orderPasswordController_) orderPasswordController_ = new KVOrderPasswordWindowController(this);
    orderPasswordController_->showSheet();
    if (fromUser) KLDataCenter::defaultCenter()->logClickKey(kClickTradeUnlock);
}

void KVMainWindowController::setTradeLocked(bool locked) {
    tradeLocked_ = locked;
    toolTradeLock->setText(locked ? tr("解锁交易") : tr("锁定交易"));
    toolTradeLock->setObjectName(locked ? QStringLiteral("Toolbar_Trading-unlock")
                                        : QStringLiteral("Toolbar_Lock-trading"));
}

void KVMainWindowController::setConnected(bool connected) {
    statusLabel->setText(connected ? tr("连接到服务器") : tr("正在连接服务器..."));
    statusLabel->setObjectName(connected ? QStringLiteral("MainFrm_SB_Connect_1")
                                         : QStringLiteral("MainFrm_SB_Connect_2"));
}

void KVMainWindowController::showTradeFailure(const QString& message) {
    KVAlertWindowController::sharedInstance()->showTitle(tr("交易操作失败"), message, this, true);
}

KVMainWindowController::~KVMainWindowController() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
    for (KVChildViewController* c : childControllers_)
        c->willClose();
    saveChildWindowState();
    for (KVChildViewController* c : childControllers_)
        delete c;
}

KVChildViewController* KVMainWindowController::showWindowControllerClass(const QString& className) {
    for (KVChildViewController* c : childControllers_)
        if (c->className() == className) {
            raise(c);
            return c;
        }
    KVChildViewController* made = KVChildViewController::create(className);
    if (made) showWindowController(made);
    return made;
}

void KVMainWindowController::showWindowController(KVChildViewController* controller) {
    childControllers_.push_back(controller);
    KVChildView* view = controller->view();
    view->setZOrder(int(childControllers_.size()) - 1);
    view->setDelegate(this);
    view->setParent(parentView_);
    const QSize size = view->sizeHint().expandedTo(view->minSize());
    const QRect visible(scrollArea_->horizontalScrollBar()->value(),
                        scrollArea_->verticalScrollBar()->value(), scrollArea_->viewport()->width(),
                        scrollArea_->viewport()->height());
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(visible.center());
    frame.moveTopLeft(
        QPoint(std::max(frame.x(), KVPanelGeometry::kGap), std::max(frame.y(), KVPanelGeometry::kGap)));
    view->setGeometry(frame);
    view->show();
    parentView_->growToPanels();
    raise(controller);
}

void KVMainWindowController::raise(KVChildViewController* controller) {
    const auto it = std::find(childControllers_.begin(), childControllers_.end(), controller);
    if (it == childControllers_.end()) return;
    childControllers_.erase(it);
    childControllers_.push_back(controller);
    renumber();
    parentView_->setActiveView(controller->view());
}

void KVMainWindowController::renumber() {
    for (size_t i = 0; i < childControllers_.size(); ++i)
        childControllers_[i]->view()->setZOrder(int(i));
    parentView_->sortSubviews();
}

void KVMainWindowController::childViewDidBecomeActive(KVChildView* view) {
    for (KVChildViewController* c : childControllers_)
        if (c->view() == view) return raise(c);
}

void KVMainWindowController::childViewShouldClose(KVChildView* view) {
    const auto it = std::find_if(childControllers_.begin(), childControllers_.end(),
                                 [view](KVChildViewController* c) { return c->view() == view; });
    if (it == childControllers_.end()) return;
    KVChildViewController* closing = *it;
    closing->willClose();
    childControllers_.erase(it);
    if (parentView_->activeView() == view) parentView_->setActiveView(nullptr);
    renumber();
    parentView_->setActiveView(childControllers_.empty() ? nullptr : childControllers_.back()->view());
    saveChildWindowState();
    closing->deleteLater(); // its view goes with it, after the click that closed it
    view->hide();
}

void KVMainWindowController::saveChildWindowState() {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    QVariantList entries;
    for (KVChildViewController* c : childControllers_) {
        const QRect frame = c->view()->geometry();
        if (frame.width() < 1 || frame.height() < 1 || frame.width() > kLargestSide ||
            frame.height() > kLargestSide) {
            // A damaged layout is dropped; the next window starts from the default one.
            defaults.removeObjectForUserKey(kLayoutSetting);
            defaults.synchronize();
            return;
        }
        entries.append(QVariantMap{{QStringLiteral("Controller"), c->className()},
                                   {QStringLiteral("Frame"), KVPanelGeometry::rectText(frame)}});
    }
    defaults.setObject(entries, kLayoutSetting);
    defaults.synchronize();
}

void KVMainWindowController::restoreChildWindowState() {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    QVariantList entries = defaults.objectForUserKey(kLayoutSetting).toList();
    if (entries.isEmpty()) {
        entries = defaultLayout();
        defaults.removeObjectForUserKey(kLayoutSetting);
        defaults.synchronize();
    }
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        // Only the program's own panel classes are made from a saved name.
        KVChildViewController* c =
            KVChildViewController::create(map.value(QStringLiteral("Controller")).toString());
        if (!c) continue;
        showWindowController(c);
        if (const auto frame = KVPanelGeometry::parseRectText(map.value(QStringLiteral("Frame")).toString()))
            c->view()->setGeometry(QRect(frame->topLeft(), frame->size().expandedTo(c->view()->minSize())));
    }
    parentView_->growToPanels();
    scrollArea_->verticalScrollBar()->setValue(0);
}

void KVMainWindowController::closeEvent(QCloseEvent* event) {
    // Closing the main window is quitting, with its question.
    event->ignore();
    emit quitRequested();
}
