/*
 * Runs the service's life cycle and forwards the application's calls onto its serial queue. The
 * constructor makes the queue first, then a main-thread timer whose ticks hop onto the queue, then
 * the three connections on the queue itself, and then listens for the login notice. Each request
 * method copies its arguments into a closure run on the queue, so every call into a connection
 * happens there, in the order submitted. Socket events arrive on the queue too, and results go
 * back to observers through the main queue.
 */
#include "service/KLTradeService.h"

#include "market/KLMarketSocket.h"
#include "market/KLQuotationSocket.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "net/ReachabilityMonitor.h"
#include "service/KLDataCenter.h"
#include "service/KLNotificationCenter.h"
#include "service/KLNotifications.h"
#include "support/ConsoleLogger.h"
#include "support/KLDeployment.h"
#include "support/Logger.h"
#include "trade/KLTradeSocket.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <mutex>

KLTradeService* KLTradeService::tradeService() {
    // Never destroyed: the connections and their thread live as long as the process.
    static KLTradeService* instance = nullptr;
    static std::mutex lock;
    // The lock makes concurrent first calls create a single instance.
    std::lock_guard guard(lock);
    if (!instance) instance = new KLTradeService();
    return instance;
}

KLTradeService::KLTradeService() {
    Logger::shared().addLogger(ConsoleLogger::sharedInstance());
    // A period from 5.0 to 5.9 s in 0.1 s steps: a generate() % 10 of 7 gives 5.7. The connections
    // get the same interval.
    period_ = 5.0 + 0.1 * double(QRandomGenerator::global()->generate() % 10);
    KLSocket::setTimerInterval(period_);

    // The timer is parented to the application object, so it is created and started on the main
    // thread; when the constructor runs on another thread, the creation is posted there.
    auto startTimer = [this] {
        timer_ = new QTimer(QCoreApplication::instance());
        // Ticks fire on the main thread, but onTimerFire runs on the queue, where the connections
        // live.
        QObject::connect(timer_, &QTimer::timeout, [this] { queue_->async([this] { onTimerFire(); }); });
        timer_->start(int(period_ * 1000));
    };
    // Made before the timer starts, so a tick never finds queue_ empty.
    queue_ = std::make_unique<KLQueue>(QStringLiteral("com.kavo.KavoTrader.service"));
    if (KLMainQueue::isCurrent())
        startTimer();
    else
        KLMainQueue::async(startTimer);

    // sync, so all three connections exist when the constructor returns.
    queue_->sync([this] {
        sessionSocket_ = new KLTradeSocket(this, queue_.get());
        mktSocket_ = new KLMarketSocket(this, queue_.get());
        infoSocket_ = new KLQuotationSocket(this, queue_.get());
    });

    KLNotificationCenter::defaultCenter().addObserver(this, kKLNotifyLogin, [this](const KLNotification&) {
        // The market connection only connects once logged in.
        connectAll();
    });
}

// Every notice from the service reaches observers on the main thread, with an empty object.
void KLTradeService::postNotificationName(const QString& name, const QVariantMap& userInfo) {
    KLNotificationCenter::defaultCenter().postOnMainQueue(name, {}, userInfo);
}

void KLTradeService::sessionLoginWithUsername(const QString& login, const QString& password) {
    // A fresh user replaces the data center's current one on every login.
    auto user = std::make_shared<KLUser>();
    user->setLogin(login);
    user->setPassword(password);
    KLDataCenter* center = KLDataCenter::defaultCenter();
    center->setUser(user);
    const QString suffix = KLDeployment::shared().staffSuffix();
    // The flag is true unless the staff suffix is non-empty and ends the login, compared
    // case-insensitively; an empty suffix always gives true.
    center->setAppProductEnv(suffix.isEmpty() || !login.endsWith(suffix, Qt::CaseInsensitive));

    const QString host = sessionSocket_->server();
    const uint16_t port = sessionSocket_->port();
    // Host and port are read here and copied; the monitor is built and started on the main thread,
    // replacing any earlier one.
    KLMainQueue::async([this, host, port] {
        serverReach_ = std::make_unique<ReachabilityMonitor>(host, port);
        serverReach_->start();
    });
    queue_->async([this, login, password] { sessionSocket_->sessionLoginWithUsername(login, password); });
}

void KLTradeService::logout() {
    queue_->async([this] { sessionSocket_->logout(); });
}

// The trade connection is left out, because the timer connects it.
void KLTradeService::connectAll() {
    queue_->async([this] {
        for (KLSocket* s : {static_cast<KLSocket*>(mktSocket_), static_cast<KLSocket*>(infoSocket_)})
            if (s) s->connect();
    });
}

void KLTradeService::disconnectAll() {
    auto drop = [this] {
        for (KLSocket* s : connections())
            s->disconnect();
    };
    // When already on the queue, the drop happens before this returns; otherwise it is queued
    // behind pending work.
    if (queue_->isCurrent())
        drop();
    else
        queue_->async(drop);
}

// While the trade connection is up, each connection checks itself. Once it is down, the others are
// dropped and only the trade connection reconnects; they come back through connectAll after the
// login notice.
void KLTradeService::onTimerFire() {
    if (sessionSocket_->isConnected()) {
        for (KLSocket* s : connections())
            s->checkConnection();
        return;
    }
    for (KLSocket* s : connections())
        if (s != sessionSocket_) s->disconnect();
    sessionSocket_->connect();
}

// Arguments are captured by value, so each closure owns its copies after the caller returns; all
// the forwarders below work this way.
void KLTradeService::tipMarkID(uint32_t tip, int32_t status) {
    queue_->async([this, tip, status] { sessionSocket_->tipMarkID(tip, status); });
}

void KLTradeService::sessionChangePasswordFrom(const QString& oldPassword, const QString& newPassword,
                                               bool tradding) {
    queue_->async(
        [=, this] { sessionSocket_->sessionChangePasswordFrom(oldPassword, newPassword, tradding); });
}

void KLTradeService::sessionSettingsUpload(const QMap<uint16_t, qint64>& settings) {
    queue_->async([this, settings] { sessionSocket_->sessionSettingsUpload(settings); });
}

void KLTradeService::orderPassowrd(const QString& password) {
    queue_->async([this, password] { sessionSocket_->orderPassowrd(password); });
}

void KLTradeService::orderMake(const KLOrderRef& order) {
    queue_->async([this, order] { sessionSocket_->orderMake(order); });
}

void KLTradeService::orderSettingOrderOrAll(const KLOrderRef& order, int actionType) {
    queue_->async([this, order, actionType] { sessionSocket_->orderSettingOrderOrAll(order, actionType); });
}

void KLTradeService::watchListUploadWitchAction(int action, const QStringList& codes) {
    queue_->async([this, action, codes] { sessionSocket_->watchListUploadWitchAction(action, codes); });
}

void KLTradeService::historyType(int kind, std::optional<KLDateComponents> components, uint32_t page) {
    queue_->async([=, this] { sessionSocket_->historyType(kind, components, page); });
}

void KLTradeService::balanceSummaryFrom(uint64_t from, uint64_t to) {
    queue_->async([=, this] { sessionSocket_->balanceSummaryFrom(from, to); });
}

void KLTradeService::balanceMonth(uint64_t time) {
    queue_->async([=, this] { sessionSocket_->balanceMonth(time); });
}

void KLTradeService::balanceDay(uint64_t time) {
    queue_->async([=, this] { sessionSocket_->balanceDay(time); });
}

// The quotation connection is listed only when present.
QList<KLSocket*> KLTradeService::connections() const {
    QList<KLSocket*> all = {sessionSocket_, mktSocket_};
    if (infoSocket_) all.append(infoSocket_);
    return all;
}

void KLTradeService::mktSubscribeStocks(const QStringList& codes, bool sprite, const void* observer) {
    queue_->async([=, this] { mktSocket_->mktSubscribeStocks(codes, sprite, observer); });
}

void KLTradeService::mktUnsbscribeObserver(const void* observer) {
    queue_->async([=, this] { mktSocket_->mktUnsbscribeObserver(observer); });
}

void KLTradeService::mktUnsbscribeStocks(const QStringList& codes, const void* observer) {
    queue_->async([=, this] { mktSocket_->mktUnsbscribeStocks(codes, observer); });
}

void KLTradeService::infoSubscribeStocks(const QStringList& codes, uint64_t type, const void* observer) {
    queue_->async([=, this] {
        // Without a quotation connection the request is dropped.
        if (infoSocket_) infoSocket_->infoSubscribeStocks(codes, type, observer);
    });
}

void KLTradeService::infoUnsubscribeStocks(const QStringList& codes, uint64_t type, const void* observer) {
    queue_->async([=, this] {
        if (infoSocket_) infoSocket_->infoUnsubscribeStocks(codes, type, observer);
    });
}

void KLTradeService::infoUnsubscribeObserver(const void* observer) {
    queue_->async([=, this] {
        if (infoSocket_) infoSocket_->infoUnsubscribeObserver(observer);
    });
}

void KLTradeService::infoSharingPlan(const QString& code) {
    queue_->async([=, this] {
        if (infoSocket_) infoSocket_->infoSharingPlan(code);
    });
}

void KLTradeService::infoKline(const QString& code, int type) {
    queue_->async([=, this] {
        if (infoSocket_) infoSocket_->infoKline(code, type);
    });
}

void KLTradeService::socketDidConnectToHost(AsyncSocket* sock, const QString&, uint16_t) {
    auto* connection = static_cast<KLSocket*>(sock);
    // Leftover bytes are cleared before login so the new stream starts on a packet boundary;
    // reading is then started for this connection.
    connection->remainData().clear();
    connection->login();
    connection->readDataWithTimeout(-1, 0);
}

void KLTradeService::socketDidDisconnect(AsyncSocket* sock, const QString& error) {
    // Bytes kept from the old connection would corrupt the first packet of the next one.
    static_cast<KLSocket*>(sock)->remainData().clear();
    // A disconnect with an empty error posts no kKLNotifyDisconnected.
    if (!error.isEmpty()) postNotificationName(kKLNotifyDisconnected);
    // Prices stop with the market connection: screens mark them until it is back.
    if (sock == mktSocket_) postNotificationName(kKLNotifyMarketConnection, {{QStringLiteral("Status"), 2}});
}
