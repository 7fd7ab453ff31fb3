#pragma once
// One client connection: cuts its byte stream into requests, opens them with this client's own keys,
// refuses what a genuine client would never send (wrong security counter, someone else's user ID,
// requests before login) and hands the rest to the command handlers. Replies and pushes leave through
// one ordered queue, where the reply delay and the split fault apply. Lives on the server's thread.

#include "core/SimPacket.h"
#include "core/SimStore.h"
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
    // The first request tells what a connection is; only trade connections are served.
    enum class Kind { Unknown, Trade };

    // Takes the socket over.
    SimSession(SimServer& server, QTcpSocket* socket, QObject* parent);
    ~SimSession() override;

    SimServer& server() { return server_; }
    Kind kind() const { return kind_; }
    QString peer() const { return peer_; }

    // Identity, set by a successful login.
    bool loggedIn() const { return loggedIn_; }
    const SimAccount& account() const { return account_; }
    uint64_t userId() const { return account_.userId; }
    uint64_t sessionId() const { return sessionId_; }
    const SimDevice& device() const { return device_; }
    kv_key_set& keys() { return codec_.keys; }

    void beginTradeSession(const SimAccount& account, uint64_t sessionId, uint32_t securityCounter,
                           const SimDevice& device, const kv_key& sessionKey, const kv_key& webSessionKey);
    void setAccount(const SimAccount& account) { account_ = account; }
    // Logged out: later requests other than a login are refused.
    void endSession();
    // A key update: replies switch to the new key after `oldKeyReplies` more under the replaced one.
    void replaceSessionKeys(const kv_key& sessionKey, const kv_key& webSessionKey, int oldKeyReplies);

    // The account named by the login envelope being opened; set while a 1001 is decoded.
    const std::optional<SimAccount>& loginCandidate() const { return loginCandidate_; }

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
    void serve(const SimRequest& request);
    bool passesChecks(const SimRequest& request, bool carriesUserId);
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
    SimDevice device_{};
    int oldKeyRepliesLeft_ = 0;
    std::optional<SimAccount> loginCandidate_;

    std::deque<Outgoing> outbox_;
    QTimer outTimer_;
    bool closeWhenFlushed_ = false;
    bool closed_ = false;
};
