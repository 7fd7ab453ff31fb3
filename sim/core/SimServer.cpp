/*
 * Runs one simulated broker: a store, a market feed, a TCP listener and the sessions it accepts,
 * all living on the server object's thread. Public methods may be called from any thread; each
 * goes through call(), which runs its work inline on that thread and otherwise blocks the caller
 * until the server's event loop has run it. start() builds the store, demo books, extra accounts,
 * market and demo history before listening; stop() and the destructor undo it. The other methods
 * change config_ or faults_, or push to or drop sessions chosen by targets().
 */
#include "core/SimServer.h"

#include "core/SimLog.h"
#include "core/SimRandom.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"
#include "core/trade/BalanceStore.h"
#include "core/trade/BrokerStore.h"
#include "core/trade/HistorySeeder.h"
#include "core/trade/PushBuilder.h"
#include "core/trade/TipsHandler.h"
#include "core/trade/TriggerStore.h"
#include "core/trade/WatchListStore.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <openssl/crypto.h>

#include <algorithm>

using sim::trade::PushBuilder;

namespace {

// The demo account's past, priced from the market's daily candles; a failure is logged and the
// server runs without it.
void seedDemoHistory(SimServer& server) {
    // Without the demo account there is nothing to seed; a successful seed that wrote no weekdays,
    // as with a database that already holds a balance history, logs nothing.
    const std::optional<SimAccount> demo = server.store().findAccount(server.config().demo.accountNumber);
    if (!demo) return;
    QElapsedTimer timer;
    timer.start();
    sim::trade::HistorySeedFigures figures;
    if (!sim::trade::HistorySeeder::seed(server, demo->userId, server.config().historyDays,
                                         server.config().seed, &figures))
        simLog("cannot seed the demo account's history");
    else if (figures.snapshots > 0)
        simLog("seeded the demo account's history: %d weekdays, %d orders, %d trades, %d cash movements in "
               "%lld ms",
               figures.snapshots, figures.orders, figures.trades, figures.movements,
               static_cast<long long>(timer.elapsed()));
}

} // namespace

SimServer::SimServer(SimConfig config, QObject* parent) : QObject(parent), config_(std::move(config)) {
    if (config_.listenAddress.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        config_.listenAddress = QStringLiteral("127.0.0.1");
}

SimServer::~SimServer() {
    if (thread_ && thread_->isRunning()) {
        // Shut down where the sockets live, then come back so QObject's own teardown runs here.
        QThread* here = QThread::currentThread();
        call([this, here] {
            stopHere();
            moveToThread(here);
            // The server's own thread ends now: free its random generators and other per-thread
            // crypto state here, as the thread's exit does not always get to.
            OPENSSL_thread_stop();
        });
        // The blocking call has returned before quit(), so the shutdown already ran on the
        // server's thread; wait() keeps the destructor from finishing while that thread still
        // runs.
        thread_->quit();
        thread_->wait();
    } else {
        // A server never moved to a thread of its own stops in place; stopHere() also copes with a
        // server that never started or already stopped.
        stopHere();
    }
}

// On the object's own thread f runs inline, since a blocking queued call there would deadlock.
// From another thread the caller waits until the event loop has run f, which is why f and result
// may be captured by reference; R must be default-constructible and assignable.
template <class F>
std::invoke_result_t<F> SimServer::call(F f) {
    using R = std::invoke_result_t<F>;
    if (QThread::currentThread() == thread()) return f();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(
            this, [&result, &f] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

// The server is created without a parent so it can be moved to the started thread before start()
// runs there. On failure the returned null drops the server, whose destructor finds the running
// thread and shuts it down.
std::unique_ptr<SimServer> SimServer::startInProcess(const SimConfig& config) {
    auto thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("kavo-sim"));
    thread->start();
    std::unique_ptr<SimServer> server(new SimServer(config));
    server->moveToThread(thread.get());
    server->thread_ = std::move(thread);
    if (!server->start()) return nullptr;
    return server;
}

QString SimServer::address() const {
    return config_.listenAddress;
}

// Calling it again while listening returns true without rebuilding anything.
bool SimServer::start() {
    return call([this] { return startHere(); });
}

void SimServer::stop() {
    call([this] { stopHere(); });
}

// The demo account trades on margin from the start, with holdings to sell.
bool SimServer::openDemoBooks() {
    sim::trade::BrokerStore books(*store_);
    sim::trade::WatchListStore watchList(*store_);
    // Any schema or seeding failure makes startHere() abandon the store.
    if (!books.createSchema() || !sim::trade::TriggerStore(*store_).createSchema() ||
        !watchList.createSchema())
        return false;
    const std::optional<SimAccount> demo = store_->findAccount(config_.demo.accountNumber);
    if (!demo) return false;
    // Stocks of the embedded list, so every entry has a name.
    const std::vector<QString> watched = {
        QStringLiteral("00700"), QStringLiteral("00005"), QStringLiteral("00941"), QStringLiteral("01299"),
        QStringLiteral("02800"), QStringLiteral("00388"), QStringLiteral("03690"), QStringLiteral("09988")};
    if (!watchList.seed(demo->userId, watched)) return false;
    sim::trade::BrokerOpening opening;
    opening.accountType = 1;
    opening.cash = 1000000000; // HK$1 000 000
    opening.creditLine = 500000000;
    opening.cashFactor = 2.0;
    opening.positionFactor = 1.0;
    // Cost is shares times price: 00005 gives 2000 × 105000 = 210000000, 00700 gives 1000 × 580000
    // = 580000000.
    const auto holding = [](const char* code, int64_t shares, int64_t price) {
        sim::trade::BrokerPosition p;
        p.code = QString::fromLatin1(code);
        p.quantity = shares;
        p.totalCost = shares * price;
        return p;
    };
    opening.positions = {holding("00005", 2000, 105000), holding("00700", 1000, 580000),
                         holding("02800", 5000, 25500)};
    return books.ensureAccount(demo->userId, opening);
}

bool SimServer::startHere() {
    if (listener_) return true;
    // A host name gives a null address and is refused below.
    const QHostAddress address(config_.listenAddress);
    if (address.isNull()) {
        simLog("cannot listen on \"%s\": not an IP address", qPrintable(config_.listenAddress));
        return false;
    }
    if (!address.isLoopback() && !config_.allowRemote) {
        simLog("refusing to listen on %s: not a loopback address", qPrintable(config_.listenAddress));
        return false;
    }
    store_ = std::make_unique<SimStore>(config_.databaseFile);
    if (!store_->open() || !store_->ensureDemoAccount(config_.demo) || !openDemoBooks()) {
        // On any failure the store is dropped again, so listener_ stays null and a later start()
        // begins from scratch.
        store_.reset();
        return false;
    }
    for (const SimNewAccount& entry : config_.extraAccounts) {
        if (store_->findAccount(entry.login))
            simLog("account %s is already present", qPrintable(entry.login));
        else if (const auto account = store_->addAccount(entry))
            simLog("created account %s (%s)", qPrintable(account->accountNumber), qPrintable(entry.login));
        else
            simLog("cannot create account %s", qPrintable(entry.login));
    }

    market_ = std::make_unique<sim::market::MarketFeed>(*this);
    if (!sim::trade::BalanceStore(*store_).createSchema()) {
        market_.reset();
        store_.reset();
        return false;
    }
    // Seeding prices from the market's candles, so it has to follow the market feed's creation.
    seedDemoHistory(*this);

    // Parented to the server, the listener lives on its thread and is deleted with it.
    listener_ = new QTcpServer(this);
    connect(listener_, &QTcpServer::newConnection, this, &SimServer::onNewConnection);
    if (!listener_->listen(address, config_.listenPort)) {
        simLog("cannot listen on %s:%u (%s)", qPrintable(config_.listenAddress), config_.listenPort,
               qPrintable(listener_->errorString()));
        // Every part built above is undone, leaving the server as it was before start().
        delete listener_;
        listener_ = nullptr;
        market_.reset();
        store_.reset();
        return false;
    }
    // With listenPort 0, serverPort() reports the port the system picked; stopHere() resets it to
    // 0.
    port_ = listener_->serverPort();
    simLog("listening on %s:%u", qPrintable(config_.listenAddress), port_.load());
    return true;
}

void SimServer::stopHere() {
    // Remembered so that stop() followed by the destructor logs "stopped" only once.
    const bool wasListening = listener_ != nullptr;
    if (listener_) {
        listener_->close();
        delete listener_;
        listener_ = nullptr;
    }
    port_ = 0;
    // Deleted at once: the thread's event loop may not run again.
    const std::vector<SimSession*> sessions = std::move(sessions_);
    // A moved-from vector is valid but unspecified, so it is cleared before anything reads it.
    sessions_.clear();
    for (SimSession* s : sessions) {
        // Disconnecting first keeps onSessionFinished from queueing a second deletion of a session
        // deleted here.
        disconnect(s, nullptr, this, nullptr);
        s->abort();
        delete s;
    }
    market_.reset();
    store_.reset();
    if (wasListening) simLog("stopped");
}

void SimServer::onNewConnection() {
    // All pending connections are taken in one pass, since one signal can stand for several.
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        // Replies and pushes go out at once, as a broker's would, not held back for coalescing.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (faults_.refuseConnections) {
            simLog("connection from %s:%u refused", qPrintable(socket->peerAddress().toString()),
                   socket->peerPort());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The session is parented to the server and stays in sessions_ until it reports finished.
        auto* session = new SimSession(*this, socket, this);
        connect(session, &SimSession::finished, this, &SimServer::onSessionFinished);
        sessions_.push_back(session);
    }
}

void SimServer::onSessionFinished(SimSession* session) {
    std::erase(sessions_, session);
    // deleteLater, because this runs inside the session's own finished emission.
    session->deleteLater();
}

std::vector<SimSession*> SimServer::loggedInSessions() const {
    return loggedInSessions(SimSession::Kind::Trade);
}

std::vector<SimSession*> SimServer::loggedInSessions(SimSession::Kind kind) const {
    std::vector<SimSession*> out;
    for (SimSession* s : sessions_)
        if (s->loggedIn() && s->kind() == kind) out.push_back(s);
    return out;
}

std::vector<SimSession*> SimServer::sessionsOf(uint64_t userId) const {
    std::vector<SimSession*> out;
    // Market and quotation sessions of the user are left out.
    for (SimSession* s : sessions_)
        if (s->loggedIn() && s->isTrade() && s->userId() == userId) out.push_back(s);
    return out;
}

SimSession* SimServer::findTradeSession(uint64_t userId, uint64_t sessionId) const {
    for (SimSession* s : sessions_)
        if (s->loggedIn() && s->isTrade() && s->userId() == userId && s->sessionId() == sessionId) return s;
    return nullptr;
}

std::vector<SimSession*> SimServer::targets(const QString& login) const {
    // An empty login means every logged-in trade session; a login naming no account is logged and
    // gives none, as does a stopped server.
    if (login.isEmpty()) return loggedInSessions();
    if (!store_) return {};
    const std::optional<SimAccount> account = store_->findAccount(login);
    if (!account) {
        simLog("no account %s", qPrintable(login));
        return {};
    }
    return sessionsOf(account->userId);
}

std::optional<SimAccount> SimServer::findAccount(const QString& login) {
    // Gives nothing while the store is not open, before start() or after stop().
    return call([this, login] { return store_ ? store_->findAccount(login) : std::nullopt; });
}

std::optional<SimAccount> SimServer::addAccount(const SimNewAccount& entry) {
    return call([this, entry] { return store_ ? store_->addAccount(entry) : std::nullopt; });
}

void SimServer::setBusy(bool busy) {
    // Like the setters below, this changes config_ on the server's thread, so it affects only
    // requests handled afterwards.
    call([this, busy] { config_.busy = busy; });
}

void SimServer::setUpgradeRequired(bool required) {
    call([this, required] { config_.upgradeRequired = required; });
}

void SimServer::setUpgradeFlag(uint8_t flag) {
    call([this, flag] { config_.upgradeFlag = flag; });
}

void SimServer::setRedirect(const QString& host, uint16_t port) {
    call([this, host, port] {
        config_.redirectHost = host;
        config_.redirectPort = port;
    });
}

void SimServer::setErrorTableVersion(uint32_t version) {
    call([this, version] { config_.errorTableVersion = version; });
}

void SimServer::setOldKeyRepliesAfterKeyUpdate(int count) {
    call([this, count] { config_.oldKeyRepliesAfterKeyUpdate = count; });
}

void SimServer::setMarketLoginRefusal(uint16_t reason) {
    call([this, reason] { config_.marketLoginRefusal = reason; });
}

void SimServer::advanceMarket(int ticks) {
    call([this, ticks] {
        // Does nothing when the server is not running.
        if (market_) market_->advance(ticks);
    });
}

uint8_t SimServer::marketState() {
    return call([this] { return market_ ? market_->state() : uint8_t(0); });
}

void SimServer::pushMarketStateToMarket(uint8_t state) {
    call([this, state] {
        if (market_) market_->pushState(state);
    });
}

// Sent straight to logged-in trade sessions only; pushMarketStateToMarket goes through the market
// feed instead.
void SimServer::pushMarketState(uint8_t state) {
    call([this, state] {
        simLog("market state %u pushed", state);
        const std::vector<uint8_t> push = PushBuilder::marketState(state);
        for (SimSession* s : loggedInSessions())
            s->push(PushBuilder::kCommand, push);
    });
}

void SimServer::pushUserState(uint8_t state, const QString& login) {
    call([this, state, login] {
        const std::vector<uint8_t> push = PushBuilder::userState(state);
        for (SimSession* s : targets(login)) {
            // The stored state and the session's copy of the account change only when the store
            // accepts the new state; the push goes out either way.
            if (store_->setUserState(s->userId(), state))
                if (const auto account = store_->account(s->userId())) s->setAccount(*account);
            s->push(PushBuilder::kCommand, push);
        }
    });
}

void SimServer::pushTradingPasswordSet(const QString& login) {
    call([this, login] {
        const std::vector<uint8_t> push = PushBuilder::tradingPasswordSet(1);
        for (SimSession* s : targets(login))
            s->push(PushBuilder::kCommand, push);
    });
}

void SimServer::pushTipsCount(const QString& login) {
    call([this, login] {
        // Users are deduplicated so pushCounts runs once per user: a login with two trade sessions
        // yields one entry.
        std::vector<uint64_t> users;
        for (SimSession* s : targets(login))
            if (std::find(users.begin(), users.end(), s->userId()) == users.end())
                users.push_back(s->userId());
        for (const uint64_t user : users)
            sim::trade::TipsHandler::pushCounts(*this, user);
    });
}

std::optional<uint32_t> SimServer::addTip(const QString& login, uint16_t type, const QString& text) {
    return call([this, login, type, text]() -> std::optional<uint32_t> {
        if (!store_) return std::nullopt;
        const std::optional<SimAccount> account = store_->findAccount(login);
        if (!account) return std::nullopt;
        const std::optional<uint32_t> tip = store_->addTip(account->userId, type, text);
        // Counts are pushed only when the tip was stored.
        if (tip) sim::trade::TipsHandler::pushCounts(*this, account->userId);
        return tip;
    });
}

void SimServer::dropConnections(const QString& login, std::optional<SimSession::Kind> kind) {
    call([this, login, kind] {
        // The kind filter runs first, then the login filter. A login naming no account removes
        // every session, so nothing is dropped; an empty login also drops sessions not yet logged
        // in.
        std::vector<SimSession*> victims = sessions_;
        if (kind) std::erase_if(victims, [&](SimSession* s) { return s->kind() != *kind; });
        if (!login.isEmpty()) {
            const std::optional<SimAccount> account = store_ ? store_->findAccount(login) : std::nullopt;
            std::erase_if(victims, [&](SimSession* s) {
                return !account || !s->loggedIn() || s->userId() != account->userId;
            });
        }
        simLog("dropping %zu connection(s)", victims.size());
        for (SimSession* s : victims)
            s->abort();
    });
}

void SimServer::sendGarbage(int bytes, const QString& login) {
    call([this, bytes, login] {
        for (SimSession* s : targets(login)) {
            // A negative byte count becomes an empty write; each session gets its own random
            // bytes.
            QByteArray junk(std::max(0, bytes), '\0');
            for (char& c : junk)
                c = char(simRandomU32());
            // Never a packet header by chance.
            if (!junk.isEmpty() && junk[0] == 'K') junk[0] = 'X';
            s->sendRaw(junk);
        }
    });
}

void SimServer::splitNextReply(int pauseMs) {
    // A negative pause is clamped to 0, which still splits the next reply, so this cannot switch
    // splitting off.
    call([this, pauseMs] { faults_.splitNextReplyPauseMs = std::max(0, pauseMs); });
}

void SimServer::setReplyDelay(int ms) {
    // Negative delays are clamped to 0, meaning no delay.
    call([this, ms] { faults_.replyDelayMs = std::max(0, ms); });
}

void SimServer::setRefuseConnections(bool refuse) {
    call([this, refuse] { faults_.refuseConnections = refuse; });
}

int SimServer::sessionCount(const QString& login) {
    // Counts the login's trade sessions, or every logged-in trade session when the login is empty.
    return call([this, login] { return int(targets(login).size()); });
}

int SimServer::connectionCount(SimSession::Kind kind) {
    // Only logged-in sessions of the kind are counted, not merely connected ones.
    return call([this, kind] { return int(loggedInSessions(kind).size()); });
}

SimTraffic SimServer::trafficCounts() {
    // traffic_ is copied on the server's thread, so the caller gets one consistent snapshot.
    return call([this] { return traffic_; });
}
