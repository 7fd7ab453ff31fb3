/*
 * Builds the statistics panel: a read-only, unselectable table over a KVTodayTableModel, refilled
 * from the data center's user whenever an account, market-trading or trade notification arrives.
 * Turnover is computed only when the trades change and is cached in turnover_, while reload
 * recomputes every other figure each time. The position codes are followed for prices when the
 * panel opens and again after each account response.
 */
#include "screens/today/KVTodayWindowController.h"

#include "model/KLUser.h"
#include "screens/today/KVTodayTableModel.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "widgets/KVTableView.h"

#include <QDate>
#include <QHeaderView>
#include <QVBoxLayout>

KVTodayWindowController::KVTodayWindowController() {
    // The title carries today's date as yyyy/MM/dd, fixed at the moment the panel is made.
    setTitle(tr("今日交易统计") + QLatin1Char(' ') +
             QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    setIconImage(QStringLiteral("Toolbar_Account_Statistics-11"));
    setMinSize(QSize(260, 175));
    setResizeable(false);
}

KVTodayWindowController::~KVTodayWindowController() {
    release();
}

void KVTodayWindowController::didAwakeFromNib(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    model_ = new KVTodayTableModel(this);
    tableView = new KVTableView(content);
    tableView->setModel(model_);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    tableView->horizontalHeader()->hide();
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(tableView);

    KLNotificationCenter& center = KLNotificationCenter::defaultCenter();
    // An account response can change the positions, so the followed codes are rebuilt before the
    // figures are reloaded.
    center.addObserver(this, kKLNotifyAccountInfoResponsed, [this](const KLNotification&) {
        subscribePositions();
        reload();
    });
    center.addObserver(this, kKLNotifyMktTradingResponsed, [this](const KLNotification&) { reload(); });
    center.addObserver(this, kKLNotifyTradeTodayResponsed, [this](const KLNotification&) { onTradeToday(); });
    subscribePositions();
    // The trades the user already has count from the start: the list may have arrived long before
    // the panel opened.
    onTradeToday();
}

void KVTodayWindowController::willClose() {
    // Observers and the price subscription are dropped here and again in the destructor, so
    // release runs on both paths.
    release();
}

void KVTodayWindowController::release() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
    prices_.release();
}

void KVTodayWindowController::onTradeToday() {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    // With no user the turnover is 0. reload then reuses this cached value until the next trade
    // notification.
    turnover_ = user ? KVTodayFigures::turnoverOf(user->trades()) : 0.0f;
    reload();
}

void KVTodayWindowController::subscribePositions() {
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    QStringList codes;
    if (user)
        for (const KLPositionRef& position : user->positions())
            codes.append(position->code());
    prices_.follow(codes);
}

void KVTodayWindowController::reload() {
    // Does nothing until didAwakeFromNib has made the model.
    if (!model_) return;
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    KVTodayFigures figures;
    figures.turnover = turnover_;
    // Without a user, every figure except the cached turnover stays 0.
    if (user) {
        figures.openCash = user->openCash();
        figures.openMarketVal = user->openMarketVal();
        figures.tradeCount = user->trades().size();
        figures.todayProfit = KVTodayFigures::todayProfitOf(user->positions());
    }
    model_->setFigures(figures);
}
