#pragma once
// One client connection: cuts its byte stream into requests, opens them with this client's own keys,
// refuses what a genuine client would never send (wrong security counter, someone else's user ID,
// requests before login) and hands the rest to the command handlers. Replies and pushes leave through
// one ordered queue, where the reply delay and the split fault apply. Lives on the server's thread.
//
// The first request says what the connection is: 1001 trade, 3001 market, 5011 quotation. A market
// connection belongs to a live trade session, whose key seals its login; a quotation connection logs
// in with the account's password. Each kind serves only its own commands.

#include "core/SimPacket.h"
#include "core/SimStore.h"
#include "core/market/MarketSubscriptions.h"
#include "core/quote/ChartSubscriptions.h"
#include "protocol/srv_codec.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class QTcpSocket;
class SimServer;

using SimDevice = std::array<uint8_t, 16>;

class SimSession : public QObject {
    Q_OBJECT

public:
    // The first request tells what a connection is.
    enum class Kind { Unknown, Trade, Market, Quotation };

    // The trade session a market login names, found while its envelope is opened.
    struct TradeSessionRef {
        SimAccount account;
        uint64_t sessionId = 0;
        kv_key sessionKey{};
    };

    // Takes the socket over.
    SimSession(SimServer& server, QTcpSocket* socket, QObject* parent);
    ~SimSession() override;

    SimServer& server() { return server_; }
    Kind kind() const { return kind_; }
    QString peer() const { return peer_; }

    // Identity, set by a successful login of any kind.
    bool loggedIn() const { return loggedIn_; }
    // False once the connection is closed or closing: nothing more goes out.
    bool canSend() const { return !closed_ && !closeWhenFlushed_; }
    bool isTrade() const { return kind_ == Kind::Trade; }
    const SimAccount& account() const { return account_; }
    uint64_t userId() const { return account_.userId; }
    uint64_t sessionId() const { return sessionId_; }
    const SimDevice& device() const { return device_; }
    kv_key_set& keys() { return codec_.keys; }

    void beginTradeSession(const SimAccount& account, uint64_t sessionId, uint32_t securityCounter,
                           const SimDevice& device, const kv_key& sessionKey, const kv_key& webSessionKey);
    void setAccount(const SimAccount& account) { account_ = account; }
    // Order commands are served once the trading password was given on this connection.
    bool tradingUnlocked() const { return tradingUnlocked_; }
    void setTradingUnlocked(bool unlocked) { tradingUnlocked_ = unlocked; }
    // A market login: the trade session's key seals the login replies, the market key the rest.
    void beginMarketSession(const TradeSessionRef& trade, uint32_t securityCounter, const kv_key& marketKey);
    // Seals login replies with a trade session's key before any market session exists (a refusal).
    void useTradeSessionKey(const kv_key& sessionKey) { codec_.keys.ses_key = sessionKey; }
    // A quotation login: the password digest seals the login reply, the quotation key the rest.
    void beginQuotationSession(const SimAccount& account, uint32_t securityCounter,
                               const kv_key& quotationKey);
    // Key updates of those connections; the replaced key still opens requests already under way.
    void replaceMarketKey(const kv_key& key) { codec_.keys.set_mkt_key(key.data()); }
    void replaceQuotationKey(const kv_key& key) { codec_.keys.set_info_key(key.data()); }
    // Logged out: later requests other than a login are refused.
    void endSession();
    // A key update: replies switch to the new key after `oldKeyReplies` more under the replaced one.
    void replaceSessionKeys(const kv_key& sessionKey, const kv_key& webSessionKey, int oldKeyReplies);

    // The account named by the login envelope being opened; set while a 1001 or 5011 is decoded.
    const std::optional<SimAccount>& loginCandidate() const { return loginCandidate_; }
    // The live trade session named by a 3001 being opened.
    const std::optional<TradeSessionRef>& marketLoginCandidate() const { return marketLoginCandidate_; }

    // What this connection has asked to be pushed.
    sim::market::MarketSubscriptions& marketSubscriptions() { return marketSubscriptions_; }
    sim::quote::ChartSubscriptions& chartSubscriptions() { return chartSubscriptions_; }

    // Output. A reply carries its request's command and serial number.
    void reply(const SimRequest& request, const std::vector<uint8_t>& body);
    void push(uint16_t command, const std::vector<uint8_t>& body);
    void sendRaw(const QByteArray& bytes);
    // Closes the connection once everything queued has been written.
    void closeAfterWrites();
    void abort();

signals:
    // The connection is gone; the server drops the session.
    void finished(SimSession* session);

private:
    void onReadyRead();
    void onDisconnected();
    void processInput();
    bool takeKind(uint16_t command);
    bool findLoginKey(uint16_t command, const uint8_t* clear, uint32_t length, kv_key& key);
    uint16_t loginCommand() const;
    void refuseLogin(const SimRequest& request);
    void serve(const SimRequest& request);
    bool passesChecks(const SimRequest& request, bool carriesSecurityCounter, bool carriesUserId);
    // Logs a refused request; after kMaxViolations the peer is not trusted and the connection ends.
    void violation(const SimRequest& request, const QString& why);
    void send(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body, bool isReply);
    void enqueue(QByteArray bytes, bool isReply);
    void pump();

    struct Outgoing {
        QByteArray bytes;
        qint64 dueMs = 0;
        int splitPauseMs = -1;
    };

    SimServer& server_;
    QTcpSocket* socket_;
    QString peer_;
    Kind kind_ = Kind::Unknown;
    srv_codec codec_;
    QByteArray input_; // bytes of a request not yet whole

    bool loggedIn_ = false;
    SimAccount account_;
    uint64_t sessionId_ = 0;
    uint32_t securityCounter_ = 0;
    bool tradingUnlocked_ = false;
    SimDevice device_{};
    int oldKeyRepliesLeft_ = 0;
    std::optional<SimAccount> loginCandidate_;
    std::optional<TradeSessionRef> marketLoginCandidate_;
    bool tryReplacedTradeKey_ = false; // a market login sealed just before a trade key update
    sim::market::MarketSubscriptions marketSubscriptions_;
    sim::quote::ChartSubscriptions chartSubscriptions_;

    std::deque<Outgoing> outbox_;
    QTimer outTimer_;
    bool closeWhenFlushed_ = false;
    bool closed_ = false;
    // Serial numbers only grow on a connection; one seen before is a replay.
    bool haveSerial_ = false;
    uint32_t lastSerial_ = 0;
    int violations_ = 0;
    static constexpr int kMaxViolations = 8;
};
