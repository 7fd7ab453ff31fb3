#pragma once
// The simulated broker. Listens on a loopback address, keeps one SimSession per connection (trade,
// market or quotation, told apart by the first request), runs the market simulation and offers the
// control a test or the program needs: login answers, pushes, market ticks, fault injection.
//
// All public methods may be called from any thread: they run on the server's thread and wait for
// it. startInProcess() gives the server a thread of its own; a server made with the constructor
// lives on the thread that made it (the program's main thread) and must be start()ed there.
// Methods marked "server thread" are for the handlers, which already run there.

#include "core/SimConfig.h"
#include "core/SimFaults.h"
#include "core/SimSession.h"
#include "core/SimStore.h"
#include "core/SimTraffic.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QTcpServer;
class QThread;

namespace sim::market {
class MarketFeed;
}

class SimServer : public QObject {
    Q_OBJECT

public:
    explicit SimServer(SimConfig config, QObject* parent = nullptr);
    ~SimServer() override;

    // A server on its own thread, listening when this returns; nothing when it cannot start (the
    // reason is logged). Destroying it closes every connection and stops the thread.
    static std::unique_ptr<SimServer> startInProcess(const SimConfig& config);

    // Opens the database, creates the demo and configured accounts and listens.
    bool start();
    // Closes every connection, stops listening and closes the database.
    void stop();
    bool isListening() const { return port_.load() != 0; }
    uint16_t port() const { return port_.load(); }
    QString address() const;

    // Accounts.
    std::optional<SimAccount> findAccount(const QString& login);
    std::optional<SimAccount> addAccount(const SimNewAccount& entry);

    // Login answers (see SimConfig).
    void setBusy(bool busy);
    void setUpgradeRequired(bool required);
    void setUpgradeFlag(uint8_t flag);
    void setRedirect(const QString& host, uint16_t port); // empty host: no redirect
    void setErrorTableVersion(uint32_t version);
    void setOldKeyRepliesAfterKeyUpdate(int count);
    void setMarketLoginRefusal(uint16_t reason); // 0: market logins are accepted

    // Market. advanceMarket runs that many ticks, each followed by the price and chart pushes, as the
    // timer does every SimConfig::pushIntervalMs. The state is the one of MarketClock.h.
    void advanceMarket(int ticks = 1);
    uint8_t marketState();
    // 3005 to the market connections that subscribed to the market status; the simulation keeps its
    // own state (the next change it sees is pushed as usual).
    void pushMarketStateToMarket(uint8_t state);

    // Pushes. An empty login means every logged-in trade session; otherwise that account's sessions.
    void pushMarketState(uint8_t state);
    void pushUserState(uint8_t state, const QString& login = {}); // also stored for the account(s)
    void pushTradingPasswordSet(const QString& login = {});
    void pushTipsCount(const QString& login = {});
    // A new unread tip for the account, whose sessions then get the new counts. Its ID, or nothing.
    std::optional<uint32_t> addTip(const QString& login, uint16_t type, const QString& text);

    // Faults.
    // An empty login: every connection, logged in or not; else the account's connections. A kind
    // limits the drop to connections of that kind.
    void dropConnections(const QString& login = {}, std::optional<SimSession::Kind> kind = std::nullopt);
    void sendGarbage(int bytes, const QString& login = {});
    void splitNextReply(int pauseMs);
    void setReplyDelay(int ms);
    void setRefuseConnections(bool refuse);

    // Logged-in trade sessions, of one account or of all.
    int sessionCount(const QString& login = {});
    // Logged-in connections of a kind.
    int connectionCount(SimSession::Kind kind);
    // What was served and sent so far.
    SimTraffic trafficCounts();

    // Server thread. Sessions here are logged-in trade sessions unless a kind is named.
    const SimConfig& config() const { return config_; }
    SimStore& store() { return *store_; }
    SimFaults& faults() { return faults_; }
    SimTraffic& traffic() { return traffic_; }
    sim::market::MarketFeed& market() { return *market_; }
    std::vector<SimSession*> sessionsOf(uint64_t userId) const;
    std::vector<SimSession*> loggedInSessions() const;
    std::vector<SimSession*> loggedInSessions(SimSession::Kind kind) const;
    SimSession* findTradeSession(uint64_t userId, uint64_t sessionId) const;

private:
    // Runs f on the server's thread and returns its result.
    template <class F>
    std::invoke_result_t<F> call(F f);

    bool startHere();
    bool openDemoBooks();
    void stopHere();
    void onNewConnection();
    void onSessionFinished(SimSession* session);
    // Sessions an empty login (all) or an account's login names; nothing for an unknown login.
    std::vector<SimSession*> targets(const QString& login) const;

    SimConfig config_;
    SimFaults faults_;
    SimTraffic traffic_;
    std::unique_ptr<SimStore> store_;
    std::unique_ptr<sim::market::MarketFeed> market_;
    QTcpServer* listener_ = nullptr;
    std::vector<SimSession*> sessions_;
    std::atomic<uint16_t> port_{0};
    std::unique_ptr<QThread> thread_; // only when started in-process
};
