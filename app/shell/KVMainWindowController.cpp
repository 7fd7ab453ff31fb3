/*
 * Runs the main window. Toolbar and menu actions open panels (KVChildViewController) inside a
 * scrollable KVParentView. childControllers_ keeps the open panels in stacking order with the
 * topmost last; raise, renumber and the view delegate callbacks keep that list, each view's
 * z-order and the active view in step. saveChildWindowState and restoreChildWindowState store and
 * rebuild the panel set under kLayoutSetting in user defaults. Notification observers drive the
 * trading lock, the connection indicators, order failure alerts and panels opened by trade events.
 * Lock, logout, quit, upgrade and forced logout are only signalled out to the window's owner.
 */
#include "shell/KVMainWindowController.h"

#include "model/KLOrder.h"
#include "net/ReachabilityMonitor.h"
#include "screens/alerts/KVPriceAlertMonitor.h"
#include "screens/order/KVOrderWindowController.h"
#include "screens/preferences/KVPreferencesWindowController.h"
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
#include "support/KLDeployment.h"
#include "support/KLUserDefaults.h"
#include "trade/KLOrderCommands.h"
#include "widgets/KVAlertWindowController.h"
#include "widgets/KVImages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// A saved frame with a side above this many pixels, or below 1, counts as a damaged layout.
constexpr int kLargestSide = 3000;
constexpr uint16_t kClickTradeLock = 30050;
constexpr uint16_t kClickTradeUnlock = 30045;
constexpr uint16_t kClickPreference = 30030;
constexpr uint16_t kClickLogout = 30533;
constexpr uint16_t kClickChart = 30020;

// The layout a user without a saved one starts with.
QVariantList defaultLayout() {
    // The default panel set is a JSON array in the Qt resources; if it cannot be opened, the
    // result is an empty list and no panels are opened.
    QFile file(QStringLiteral(":/windows.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).array().toVariantList();
}

} // namespace

KVMainWindowController::KVMainWindowController(bool demo, QWidget* parent) : QMainWindow(parent) {
    QString title = tr("凯沃操盘手");
    // A demo broker adds its name in brackets to the title; a notice about simulated fills is also
    // added to the status bar below.
    if (demo) title += QStringLiteral(" (") + tr("演示券商") + QLatin1Char(')');
    setWindowTitle(title);
    setWindowIcon(kvIcon(QStringLiteral("KavoTrader")));

    // The toolbar must be built before the menus, because buildMenus reuses the actions it
    // creates: preference, lock, logout, quit, trade lock, the panel actions and the two web
    // links.
    buildToolbar();
    buildMenus();

    statusImageView = new QLabel(this);
    statusImageView->setFixedSize(16, 16);
    statusLabel = new QLabel(this);
    statusBar()->addWidget(statusImageView);
    statusBar()->addWidget(statusLabel, 1);
    marketDownLabel = new QLabel(tr("行情连接已断开，价格暂停更新"), this);
    marketDownLabel->setStyleSheet(QStringLiteral("color: #C0392B;"));
    marketDownLabel->hide();
    statusBar()->addPermanentWidget(marketDownLabel);
    if (demo) statusBar()->addPermanentWidget(new QLabel(tr("演示券商：模拟成交，不涉及真实资金"), this));
    // This must come after the status labels exist, since setConnected writes to statusLabel and
    // statusImageView.
    setConnected(true);

    scrollArea_ = new QScrollArea(this);
    parentView_ = new KVParentView;
    scrollArea_->setWidget(parentView_);
    scrollArea_->setWidgetResizable(true);
    // Resizes of the viewport reach eventFilter, which refits the panels to the new visible area.
    scrollArea_->viewport()->installEventFilter(this);
    connect(scrollArea_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &KVMainWindowController::fitAreaToVisible);
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &KVMainWindowController::fitAreaToVisible);
    setCentralWidget(scrollArea_);
    resize(1200, 760);
    // Before the panels: their tables show its marks.
    new KVPriceAlertMonitor(this);
    // Restoring needs the scroll area and parent view built above, because showWindowController
    // places panels by the current scroll position and viewport size.
    restoreChildWindowState();
    // The session manager asking the program to save is one of the moments the layout is saved.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &KVMainWindowController::saveChildWindowState);
    // The reachability monitor must exist before observe, whose reachability observer compares
    // each notification's object with reachability_.
    startReachability();
    observe();
}

QAction* KVMainWindowController::panelAction(const QString& text, const QString& image,
                                             const QString& panelClass, std::function<void()> open) {
    // The action's object name is its image name, and its kvPanelClass property records which
    // panel class it opens.
    auto* action = new QAction(kvIcon(image), text, this);
    action->setObjectName(image);
    action->setProperty("kvPanelClass", panelClass);
    // The open function runs with this window as the connection context, so it is disconnected
    // when the window goes.
    connect(action, &QAction::triggered, this, std::move(open));
    return action;
}

void KVMainWindowController::buildToolbar() {
    toolbar = addToolBar(tr("工具栏"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(24, 24));

    // Buttons that stand for a group open its menu; the group's items are the panels.
    const auto group = [this](const QString& text, const QString& image, const QList<QAction*>& items) {
        // A null entry in the group's item list becomes a separator, as in the trade group between
        // the order kinds and "条件管理".
        auto* menu = new QMenu(text, this);
        for (QAction* item : items) {
            if (item)
                menu->addAction(item);
            else
                menu->addSeparator();
        }
        auto* button = new QToolButton(toolbar);
        button->setText(text);
        button->setIcon(kvIcon(image));
        button->setObjectName(image);
        button->setMenu(menu);
        // With instant popup, any click on the group button opens its menu; the button has no
        // action of its own.
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        toolbar->addWidget(button);
    };

    // Order panels open anew each time; any other panel class once, raised when asked again.
    const QString order = QStringLiteral("KVOrderWindowController");
    QAction* normal = panelAction(tr("普通交易"), QStringLiteral("ToolBar_Trade_Ordinary"), order,
                                  [this] { onToolOrderNormal(); });
    QAction* condition = panelAction(tr("条件交易"), QStringLiteral("ToolBar_Trade_Condition"), order,
                                     [this] { onToolOrderCondition(); });
    QAction* auction = panelAction(tr("竞价卖出"), QStringLiteral("ToolBar_Trade_Auction"), order,
                                   [this] { onToolOrderAuction(); });
    const auto classAction = [this](const QString& text, const QString& image, const QString& panelClass,
                                    uint16_t clickKey) {
        // A click key of 0, as for "账户统计", opens the panel without logging a click.
        return panelAction(text, image, panelClass, [this, panelClass, clickKey] {
            showWindowControllerClass(panelClass);
            if (clickKey) KLDataCenter::defaultCenter()->logClickKey(clickKey);
        });
    };
    QAction* triggers = classAction(tr("条件管理"), QStringLiteral("ToolBar_Trade_ConditionMgr"),
                                    QStringLiteral("KVTriggerOrdersWindowController"), 30213);
    QAction* trades = classAction(tr("订单和成交记录"), QStringLiteral("Toolbar_Account_Records"),
                                  QStringLiteral("KVTradesWindowController"), 30211);
    QAction* profile = classAction(tr("资金和持仓"), QStringLiteral("Toolbar_Profile"),
                                   QStringLiteral("KVProfileWindowController"), 30223);
    QAction* today = classAction(tr("今日交易统计"), QStringLiteral("Toolbar_Account_Statistics-11"),
                                 QStringLiteral("KVTodayWindowController"), 30225);
    QAction* balance = classAction(tr("账户统计"), QStringLiteral("Toolbar_Account_Statistics"),
                                   QStringLiteral("KVBalanceWindowController"), 0);
    QAction* tradeHistory = classAction(tr("成交记录查询"), QStringLiteral("Toolbar_History_Transaction"),
                                        QStringLiteral("KVTraderHistoryWindowController"), 30251);
    QAction* orderHistory = classAction(tr("历史订单查询"), QStringLiteral("Toolbar_History_Order"),
                                        QStringLiteral("KVOrderHistoryWindowController"), 30252);
    QAction* favorite = classAction(tr("自选股"), QStringLiteral("Toolbar_favorite_icon"),
                                    QStringLiteral("KVFavoriteStocksWindowController"), 30010);
    QAction* clock = classAction(tr("小时钟"), QStringLiteral("Toolbar_Help_Clock"),
                                 QStringLiteral("KVClockWindowController"), 30501);
    QAction* chart = classAction(tr("图表"), QStringLiteral("Toolbar_Chart"),
                                 QStringLiteral("KVChartWindowController"), kClickChart);
    // This order is also the order of the panels in the trade menu built by buildMenus.
    panelActions_ = {normal,  condition,    auction,      triggers, trades, profile, today,
                     balance, tradeHistory, orderHistory, favorite, chart,  clock};

    group(tr("交易"), QStringLiteral("ToolBar_Trade_Ordinary"),
          {normal, condition, auction, nullptr, triggers});
    toolbar->addAction(trades);
    toolbar->addAction(profile);
    group(tr("统计"), QStringLiteral("Toolbar_Account_Statistics"), {today, balance});
    group(tr("历史"), QStringLiteral("Toolbar_History_Order"), {orderHistory, tradeHistory});
    toolbar->addAction(favorite);
    toolbar->addAction(chart);
    toolbar->addAction(clock);
    toolbar->addSeparator();

    toolTradeLock = toolbar->addAction(tr("解锁交易"));
    // The same action both locks and unlocks; onTradeLock checks tradeLocked_ to decide which.
    connect(toolTradeLock, &QAction::triggered, this, [this] { onTradeLock(true); });
    // The window always starts with trading locked, which sets the action's text and icon.
    setTradeLocked(true);
    preferenceAction = toolbar->addAction(kvIcon(QStringLiteral("Toolbar_Preferences")), tr("设置"));
    preferenceAction->setObjectName(QStringLiteral("Toolbar_Preferences"));
    connect(preferenceAction, &QAction::triggered, this, [this] {
        onToolPreference(0);
        KLDataCenter::defaultCenter()->logClickKey(kClickPreference);
    });
    lockAction = toolbar->addAction(kvIcon(QStringLiteral("Toolbar_Lock")), tr("锁定"));
    logoutAction = toolbar->addAction(kvIcon(QStringLiteral("Toolbar_Logout")), tr("注销"));
    quitAction = toolbar->addAction(kvIcon(QStringLiteral("Toolbar_Quit")), tr("退出"));
    connect(lockAction, &QAction::triggered, this, &KVMainWindowController::lockRequested);
    connect(logoutAction, &QAction::triggered, this, [this] {
        KLDataCenter::defaultCenter()->logClickKey(kClickLogout);
        emit logoutRequested();
    });
    connect(quitAction, &QAction::triggered, this, &KVMainWindowController::quitRequested);

    // The expanding spacer pushes the account and the two web links to the far end of the toolbar.
    auto* spring = new QWidget(toolbar);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spring);

    const KLUserRef user = KVObjects::user();
    // With no user the account item has empty text; a non-empty name is appended in brackets after
    // the login.
    QString account = user ? user->login() : QString();
    if (user && !user->name().isEmpty()) account += QStringLiteral("(%1)").arg(user->name());
    accountItem = toolbar->addAction(kvIcon(QStringLiteral("Toolbar_Account")), account);
    accountItem->setObjectName(QStringLiteral("Toolbar_Account"));
    systemNoticeItem = toolbar->addAction(kvIcon(QStringLiteral("Toolbar_Notice")), tr("系统通知"));
    systemNoticeItem->setObjectName(QStringLiteral("Toolbar_Notice"));
    // The page id is kept in the action's data and read when the action is triggered, so both
    // links share one handler.
    systemNoticeItem->setData(int(kKVPageSystemNotices));
    onlineConsultationItem =
        toolbar->addAction(kvIcon(QStringLiteral("Toolbar_Consultation")), tr("在线咨询"));
    onlineConsultationItem->setObjectName(QStringLiteral("Toolbar_Consultation"));
    onlineConsultationItem->setData(int(kKVPageOnlineConsultation));
    for (QAction* link : {systemNoticeItem, onlineConsultationItem})
        connect(link, &QAction::triggered, this, [link] { kvOpenWebPage(link->data().toInt()); });
}

void KVMainWindowController::buildMenus() {
    QMenu* app = menuBar()->addMenu(tr("凯沃操盘手"));
    QAction* upgrade = app->addAction(tr("软件更新..."));
    connect(upgrade, &QAction::triggered, this, &KVMainWindowController::upgradeRequested);
    app->addAction(preferenceAction);
    app->addSeparator();
    app->addAction(lockAction);
    app->addAction(logoutAction);
    app->addAction(quitAction);
    // The menu shortcuts are set on the shared actions, so they also work while the toolbar
    // buttons are in use.
    lockAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    quitAction->setShortcut(QKeySequence::Quit);
    preferenceAction->setShortcut(QKeySequence::Preferences);

    QMenu* trade = menuBar()->addMenu(tr("交易"));
    trade->addAction(toolTradeLock);
    trade->addSeparator();
    for (QAction* a : panelActions_)
        trade->addAction(a);
    trade->addSeparator();
    QAction* resetLayout = trade->addAction(tr("恢复默认窗口布局"));
    resetLayout->setObjectName(QStringLiteral("resetLayoutAction"));
    connect(resetLayout, &QAction::triggered, this, &KVMainWindowController::restoreDefaultLayout);

    QMenu* help = menuBar()->addMenu(tr("帮助"));
    help->addAction(systemNoticeItem);
    help->addAction(onlineConsultationItem);
    QAction* opening = help->addAction(tr("开户"));
    connect(opening, &QAction::triggered, this, [] { kvOpenWebPage(kKVPageAccountOpening); });
}

void KVMainWindowController::onToolOrderNormal() {
    // A plain order with default settings.
    showOrderController(std::make_shared<KLOrder>());
    KLDataCenter::defaultCenter()->logClickKey(30201);
}

void KVMainWindowController::onToolOrderAuction() {
    auto order = std::make_shared<KLOrder>();
    order->setIsSell(true);
    order->setDirectionLock(true);
    // An auction panel starts as a sell with its direction locked; order type 1 is set as given.
    order->setOrderType(1);
    showOrderController(order);
    KLDataCenter::defaultCenter()->logClickKey(30202);
}

void KVMainWindowController::onToolOrderCondition() {
    auto order = std::make_shared<KLOrder>();
    order->setTriggerOrder(true);
    showOrderController(order);
    KLDataCenter::defaultCenter()->logClickKey(30203);
}

KVChildViewController* KVMainWindowController::showOrderController(const KLOrderRef& order) {
    auto* panel = new KVOrderWindowController(order);
    showWindowController(panel);
    return panel;
}

// Unknown stock codes are ignored. Otherwise the code looks from the topmost panel down for an
// ordinary order panel whose stock code is not locked, and opens a new order panel if none fits.
void KVMainWindowController::fillOrderPanel(const QString& code, int32_t price, uint64_t quantity) {
    const KLStockRef stock = KLDataCenter::defaultCenter()->stocks().value(code);
    if (!stock) return;
    KVOrderWindowController* target = nullptr;
    for (auto it = childControllers_.rbegin(); it != childControllers_.rend() && !target; ++it) {
        auto* panel = qobject_cast<KVOrderWindowController*>(*it);
        if (panel && !panel->isAuction() && !panel->isConditional() && !panel->order()->codeLock())
            target = panel;
    }
    if (!target)
        target = static_cast<KVOrderWindowController*>(showOrderController(std::make_shared<KLOrder>()));
    raise(target);
    // A quantity of 0 stands for the stock's unit, so (code, price, 0) fills in one unit.
    target->fillOrder(stock, price, quantity ? quantity : stock->unit());
}

void KVMainWindowController::onToolPreference(int tab) {
    // One preferences window is made on first use and reused; each call only picks the tab.
    if (!prefsController_) prefsController_ = new KVPreferencesWindowController(this);
    prefsController_->showTab(tab);
}

void KVMainWindowController::showTips(const QVariantMap& counts) {
    const auto label = [](const QString& text, int count) {
        // A positive count is added in brackets, so 3 gives "系统通知(3)". A count of 0, or a missing
        // "0" or "1" key, leaves the plain text.
        return count > 0 ? text + QStringLiteral("(%1)").arg(count) : text;
    };
    systemNoticeItem->setText(label(tr("系统通知"), counts.value(QStringLiteral("0")).toInt()));
    onlineConsultationItem->setText(label(tr("在线咨询"), counts.value(QStringLiteral("1")).toInt()));
}

void KVMainWindowController::startReachability() {
    // The production host for production accounts, the test server otherwise.
    const KLDeployment& deployment = KLDeployment::shared();
    const QString host =
        KLDataCenter::defaultCenter()->appProductEnv() ? deployment.productionHost() : deployment.testHost();
    reachability_ = std::make_unique<ReachabilityMonitor>(host, deployment.port());
    reachability_->start();
}

QRect KVMainWindowController::sheetAttachmentRect() const {
    // With no active panel, or a hidden one, the empty rectangle is returned.
    const KVChildView* panel = parentView_ ? parentView_->activeView() : nullptr;
    if (!panel || !panel->isVisible()) return {};
    // Centred on the panel, the top 13 points above its top edge, inside the visible area.
    QWidget* viewport = scrollArea_->viewport();
    const QPoint topLeft = panel->mapTo(viewport, QPoint(0, 0));
    // For example, a panel whose top is 100 pixels down the viewport gives a top of 87; a panel at
    // 5 would give -8, which is clamped to 0.
    const int top = std::max(0, topLeft.y() - 13);
    const QPoint global = viewport->mapToGlobal(QPoint(topLeft.x(), top));
    // The result is a one-pixel-high strip in global coordinates, as wide as the panel.
    return QRect(global, QSize(panel->width(), 1));
}

bool KVMainWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (scrollArea_ && watched == scrollArea_->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &KVMainWindowController::fitAreaToVisible, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void KVMainWindowController::fitAreaToVisible() {
    if (fitting_ || !scrollArea_) return;
    fitting_ = true; // moving panels scrolls, which calls here again
    // The visible area in parent-view coordinates is the scroll offset plus the viewport size.
    const QRect visible(scrollArea_->horizontalScrollBar()->value(),
                        scrollArea_->verticalScrollBar()->value(), scrollArea_->viewport()->width(),
                        scrollArea_->viewport()->height());
    parentView_->fitToVisible(visible);
    fitting_ = false;
}

void KVMainWindowController::observe() {
    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    center.addObserver(this, kKLNotifyOrderPasswordRequest,
                       [this](const KLNotification&) { onTradeLock(false); });
    center.addObserver(this, kKLNotifyOrderPasswordResponse, [this](const KLNotification& n) {
        // A success answer flips the lock either way. It unlocks after the password sheet, and it
        // relocks after onTradeLock sent the empty password.
        if (n.userInfo.value(kKLResponseResultCode).toInt() == 0)
            setTradeLocked(!tradeLocked_);
        else if (orderPasswordController_)
            orderPasswordController_->showSheet(); // a refused password: the sheet again, empty
    });
    center.addObserver(this, kKLNotifyMarketConnection, [this](const KLNotification& n) {
        // Market status 2 shows the red notice; any other status hides it.
        marketDownLabel->setVisible(n.userInfo.value(QStringLiteral("Status")).toInt() == 2);
    });
    center.addObserver(this, kKLNotifyNetworkStatus, [this](const KLNotification& n) {
        const bool connected = n.userInfo.value(QStringLiteral("Status")).toInt() == 1;
        // Only status 1 counts as connected; any other status shows the connecting text.
        if (connected) setTradeLocked(true); // every new connection starts with trading locked
        setConnected(connected);
    });
    const auto failure = [this](const KLNotification& n) {
        const QString message = n.userInfo.value(kKLResponseErrorMessage).toString();
        // An alert appears whenever the message key is present, even with an empty message.
        if (n.userInfo.contains(kKLResponseErrorMessage)) showTradeFailure(message);
    };
    center.addObserver(this, kKLNotifyOrderMakeResponse, failure);
    center.addObserver(this, kKLNotifyOrderErrorPush, failure);
    // The helper returns true only when the order carried an error and an alert was shown.
    const auto failedOrder = [this](const QVariant& value) {
        const KLOrderRef order = value.value<KLOrderRef>();
        if (order && !order->errorMessage().isEmpty()) {
            showTradeFailure(order->errorMessage());
            return true;
        }
        return false;
    };
    center.addObserver(this, kKLNotifyOrderEditResponse, [failedOrder](const KLNotification& n) {
        failedOrder(n.userInfo.value(QStringLiteral("KLTrade")));
    });
    center.addObserver(this, kKLNotifyOrderSettingResponse, [this](const KLNotification& n) {
        const auto command = n.userInfo.value(QStringLiteral("KLCommand")).value<KLOrderSettingCommandRef>();
        if (command && !command->errorMessage.isEmpty()) showTradeFailure(command->errorMessage);
    });
    center.addObserver(this, kKLNotifyOrderInfoUpdated, [this, failedOrder](const KLNotification& n) {
        // An update opens the orders panel when it is closed; an open one stays where it is.
        if (failedOrder(n.userInfo.value(QStringLiteral("KLTrade")))) return;
        if (!findPanel(QStringLiteral("KVTradesWindowController")))
            showWindowControllerClass(QStringLiteral("KVTradesWindowController"));
    });
    center.addObserver(this, kKLNotifyTriggerInfoUpdated, [this](const KLNotification&) {
        if (!findPanel(QStringLiteral("KVTriggerOrdersWindowController")))
            showWindowControllerClass(QStringLiteral("KVTriggerOrdersWindowController"));
    });
    center.addObserver(this, kKLNotifyOrderEditRequest, [this](const KLNotification& n) {
        if (const KLOrderRef order = n.userInfo.value(QStringLiteral("KLTrade")).value<KLOrderRef>())
            showOrderController(order);
    });
    center.addObserver(this, kKLNotifyTipsCount, [this](const KLNotification& n) { showTips(n.userInfo); });
    center.addObserver(this, QString::fromLatin1(kNetworkReachabilityChangedNotification),
                       [this](const KLNotification& n) {
                           // Only notifications from this window's own monitor change the
                           // indicator; others are ignored.
                           if (n.object.value<quintptr>() != quintptr(reachability_.get())) return;
                           setConnected(n.userInfo.value(QStringLiteral("Reachable")).toBool());
                       });
    center.addObserver(this, kKLNotifySessionForceQuit, [this](const KLNotification& n) {
        // The active panel is cleared before the alert, and forcedLogout is emitted once the alert
        // is dismissed.
        parentView_->setActiveView(nullptr);
        KVAlertWindowController::sharedInstance()->showTitle(
            tr("您的帐户被迫下线！"), n.userInfo.value(kKLResponseErrorMessage).toString(), this, true,
            [this](int) { emit forcedLogout(); });
    });
}

void KVMainWindowController::onTradeLock(bool fromUser) {
    KLTradeService* service = KLTradeService::tradeService();
    if (!tradeLocked_) {
        // Unlocked: an empty password asks the service to drop trading, and the lock returns in
        // the kKLNotifyOrderPasswordResponse observer. A service request calls this with fromUser
        // false, so no click is logged for it.
        service->orderPassowrd(QString()); // drops the trading password; the answer relocks
        if (fromUser) KLDataCenter::defaultCenter()->logClickKey(kClickTradeLock);
        return;
    }
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    // Without a user in the data center, the unlock does nothing.
    if (!user) return;
    parentView_->setActiveView(nullptr);
    // State 0 offers the account-opening page on confirm, state 1 only informs, and state 4
    // returns silently. Every other state goes on to the password sheets.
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
    // A user without a trading password first gets the sheet to set one; the unlock sheet is used
    // only once one exists.
    if (!user->hasTradePassword()) {
        if (!passwordEditController_) passwordEditController_ = new KVPasswordEditWindowController(this);
        passwordEditController_->showSheet();
        return;
    }
    // Both sheets are made on first use and kept, so the password response observer can show the
    // same unlock sheet again.
    if (!orderPasswordController_) orderPasswordController_ = new KVOrderPasswordWindowController(this);
    orderPasswordController_->showSheet();
    if (fromUser) KLDataCenter::defaultCenter()->logClickKey(kClickTradeUnlock);
}

void KVMainWindowController::setTradeLocked(bool locked) {
    tradeLocked_ = locked;
    // Text and icon name the next action: "解锁交易" while locked, "锁定交易" while unlocked.
    const QString image =
        locked ? QStringLiteral("Toolbar_Trading-unlock") : QStringLiteral("Toolbar_Lock-trading");
    toolTradeLock->setText(locked ? tr("解锁交易") : tr("锁定交易"));
    toolTradeLock->setObjectName(image);
    toolTradeLock->setIcon(kvIcon(image));
}

void KVMainWindowController::setConnected(bool connected) {
    const QString image =
        connected ? QStringLiteral("MainFrm_SB_Connect_1") : QStringLiteral("MainFrm_SB_Connect_2");
    // Disconnected shows "正在连接服务器..." with the second connect image.
    statusLabel->setText(connected ? tr("连接到服务器") : tr("正在连接服务器..."));
    statusLabel->setObjectName(image);
    statusImageView->setObjectName(image);
    // The pixmap is drawn at the 16 by 16 size fixed for the status image.
    statusImageView->setPixmap(kvPixmap(image, statusImageView->size()));
}

KVChildViewController* KVMainWindowController::findPanel(const QString& className) const {
    // The search starts at the bottom of the stack; className must match exactly.
    for (KVChildViewController* c : childControllers_)
        if (c->className() == className) return c;
    return nullptr;
}

void KVMainWindowController::showTradeFailure(const QString& message) {
    KVAlertWindowController::sharedInstance()->showTitle(tr("交易操作失败"), message, this, true);
}

KVMainWindowController::~KVMainWindowController() {
    // Observers go first, so no notification reaches a half-destroyed window.
    KLNotificationCenter::defaultCenter().removeObserver(this);
    for (KVChildViewController* c : childControllers_)
        c->willClose();
    // Saving comes after every willClose and before the deletes, so each panel can finish up while
    // its geometry is still readable.
    saveChildWindowState();
    for (KVChildViewController* c : childControllers_)
        delete c;
}

KVChildViewController* KVMainWindowController::showWindowControllerClass(const QString& className) {
    // Panels other than order panels exist at most once: an open one is raised and returned.
    if (KVChildViewController* open = findPanel(className)) {
        raise(open);
        return open;
    }
    // create returns null for a class it does not know, and then null is returned here.
    KVChildViewController* made = KVChildViewController::create(className);
    if (made) showWindowController(made);
    return made;
}

void KVMainWindowController::showWindowController(KVChildViewController* controller) {
    // A new panel goes on top of the stack, and its z-order is its index.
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
    // The frame is centred on the visible area, then its top-left is kept at least kGap from the
    // origin. For example, a 1000×400 panel in an 800×600 view at scroll 0,0 is centred at x −100,
    // y 100, and its x is then raised to kGap.
    frame.moveCenter(visible.center());
    frame.moveTopLeft(
        QPoint(std::max(frame.x(), KVPanelGeometry::kGap), std::max(frame.y(), KVPanelGeometry::kGap)));
    view->setGeometry(frame);
    view->show();
    // The parent view grows to hold the new panel before it is raised and made active.
    parentView_->growToPanels();
    raise(controller);
}

void KVMainWindowController::raise(KVChildViewController* controller) {
    const auto it = std::find(childControllers_.begin(), childControllers_.end(), controller);
    // A controller not in the list is ignored.
    if (it == childControllers_.end()) return;
    childControllers_.erase(it);
    childControllers_.push_back(controller);
    // Every panel's z-order is renumbered from its new index, and the subviews are re-sorted to
    // match.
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
    // willClose runs while the panel is still in the list and its view is still shown.
    closing->willClose();
    childControllers_.erase(it);
    if (parentView_->activeView() == view) parentView_->setActiveView(nullptr);
    renumber();
    // The new top panel, if any, becomes active; with none left, no view is active.
    parentView_->setActiveView(childControllers_.empty() ? nullptr : childControllers_.back()->view());
    // Saving after the removal keeps the closed panel out of the stored layout.
    saveChildWindowState();
    closing->deleteLater(); // its view goes with it, after the click that closed it
    // The view is hidden at once even though deletion waits.
    view->hide();
}

void KVMainWindowController::restoreDefaultLayout() {
    // Every panel goes as if closed by hand, then the default set comes back and is saved.
    while (!childControllers_.empty())
        childViewShouldClose(childControllers_.back()->view());
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    // With the key gone, restoreChildWindowState falls back to the default layout, and the save
    // afterwards stores it as the user's own.
    defaults.removeObjectForUserKey(kLayoutSetting);
    defaults.synchronize();
    restoreChildWindowState();
    saveChildWindowState();
}

void KVMainWindowController::saveChildWindowState() {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    QVariantList entries;
    for (KVChildViewController* c : childControllers_) {
        const QRect frame = c->view()->geometry();
        // For example, a frame 0 pixels wide or 3001 pixels tall is damaged.
        if (frame.width() < 1 || frame.height() < 1 || frame.width() > kLargestSide ||
            frame.height() > kLargestSide) {
            // A damaged layout is dropped; the next window starts from the default one.
            defaults.removeObjectForUserKey(kLayoutSetting);
            defaults.synchronize();
            // One bad frame drops the whole stored layout, and nothing is written for this save.
            return;
        }
        QVariantMap entry{{QStringLiteral("Controller"), c->className()},
                          {QStringLiteral("Frame"), KVPanelGeometry::rectText(frame)}};
        // Order panels also store their order, so they can be rebuilt with it.
        if (const auto* order = qobject_cast<const KVOrderWindowController*>(c))
            entry.insert(QStringLiteral("Order"), order->orderEntry());
        if (const QVariantMap state = c->panelState(); !state.isEmpty())
            entry.insert(QStringLiteral("State"), state);
        // Entries are stored bottom-first, and restoring re-creates panels in list order, so the
        // stacking order comes back the same.
        entries.append(entry);
    }
    defaults.setObject(entries, kLayoutSetting);
    defaults.synchronize();
}

void KVMainWindowController::restoreChildWindowState() {
    KLUserDefaults& defaults = KLUserDefaults::standardUserDefaults();
    QVariantList entries = defaults.objectForUserKey(kLayoutSetting).toList();
    // A missing or empty saved layout falls back to the resource layout, and any empty stored
    // value is cleared.
    if (entries.isEmpty()) {
        entries = defaultLayout();
        defaults.removeObjectForUserKey(kLayoutSetting);
        defaults.synchronize();
    }
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        const QString className = map.value(QStringLiteral("Controller")).toString();
        KVOrderWindowController* order = nullptr;
        KVChildViewController* c = nullptr;
        if (className == QLatin1String("KVOrderWindowController")) {
            // Order panels are rebuilt from their saved Order entry, not through create.
            c = order = new KVOrderWindowController(
                KVOrderWindowController::orderFromEntry(map.value(QStringLiteral("Order")).toMap()));
        } else {
            // Only the program's own panel classes are made from a saved name.
            c = KVChildViewController::create(className);
        }
        // Unknown class names are skipped without stopping the rest.
        if (!c) continue;
        showWindowController(c);
        if (auto frame = KVPanelGeometry::parseRectText(map.value(QStringLiteral("Frame")).toString())) {
            if (order) frame->setWidth(order->panelWidth()); // the width follows the kind and the user
            // The saved frame replaces the centred placement from showWindowController. An order
            // panel takes its own width instead of the saved one, and every panel keeps at least
            // its minimum size.
            c->view()->setGeometry(QRect(frame->topLeft(), frame->size().expandedTo(c->view()->minSize())));
        }
        // Saved panel state is restored only when the entry has a State key.
        if (const auto state = map.constFind(QStringLiteral("State")); state != map.constEnd())
            c->restorePanelState(state->toMap());
    }
    parentView_->growToPanels();
    fitAreaToVisible();
    // After refitting, the view scrolls back to the top.
    scrollArea_->verticalScrollBar()->setValue(0);
}

void KVMainWindowController::closeEvent(QCloseEvent* event) {
    // Closing the main window is quitting, with its question.
    event->ignore();
    emit quitRequested();
}
