#include "core/SimSession.h"

#include "core/SimLog.h"
#include "core/SimServer.h"
#include "core/trade/LoginHandler.h"
#include "core/trade/TradeDispatch.h"

#include <QDateTime>
#include <QTcpSocket>

namespace {

// Far beyond any request a client builds (its buffers are 10 KB): a stream claiming more is broken.
constexpr uint32_t kMaxBody = 1 << 20;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

SimSession::SimSession(SimServer& server, QTcpSocket* socket, QObject* parent)
    : QObject(parent), server_(server), socket_(socket),
      peer_(QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort())) {
    socket_->setParent(this);
    outTimer_.setSingleShot(true);
    connect(&outTimer_, &QTimer::timeout, this, &SimSession::pump);
    connect(socket_, &QTcpSocket::readyRead, this, &SimSession::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &SimSession::onDisconnected);
    // The login envelope opens with the password digest of the account it names.
    codec_.login_key = [this](uint16_t command, const uint8_t* clear, uint32_t length, kv_key& key) {
        if (command != 1001) return false;
        loginCandidate_ = server_.store().findAccount(
            QString::fromUtf8(reinterpret_cast<const char*>(clear), qsizetype(length)));
        if (!loginCandidate_) return false;
        key = loginCandidate_->loginDigest;
        return true;
    };
    simLog("connection from %s", qPrintable(peer_));
}

SimSession::~SimSession() = default;

void SimSession::beginTradeSession(const SimAccount& account, uint64_t sessionId, uint32_t securityCounter,
                                   const SimDevice& device, const kv_key& sessionKey,
                                   const kv_key& webSessionKey) {
    account_ = account;
    sessionId_ = sessionId;
    securityCounter_ = securityCounter;
    device_ = device;
    codec_.keys.md5 = account.loginDigest;
    codec_.keys.set_ses_key(sessionKey.data());
    codec_.keys.set_web_ses_key(webSessionKey.data());
    oldKeyRepliesLeft_ = 0;
    loggedIn_ = true;
}

void SimSession::endSession() {
    loggedIn_ = false;
}

void SimSession::replaceSessionKeys(const kv_key& sessionKey, const kv_key& webSessionKey,
                                    int oldKeyReplies) {
    codec_.keys.set_ses_key(sessionKey.data());
    codec_.keys.set_web_ses_key(webSessionKey.data());
    oldKeyRepliesLeft_ = std::max(0, oldKeyReplies);
}

void SimSession::onReadyRead() {
    input_.append(socket_->readAll());
    processInput();
}

void SimSession::onDisconnected() {
    if (closed_) return;
    closed_ = true;
    outTimer_.stop();
    outbox_.clear();
    simLog("%s closed%s", qPrintable(peer_),
           loggedIn_ ? qPrintable(QStringLiteral(" (account %1)").arg(account_.accountNumber)) : "");
    loggedIn_ = false;
    emit finished(this);
}

bool SimSession::takeKind(uint16_t command) {
    switch (command) {
    case 1001:
        kind_ = Kind::Trade;
        return true;
    case 3001:
        simLog("%s: market connections are not served; closing", qPrintable(peer_));
        return false;
    case 5011:
        simLog("%s: quotation connections are not served; closing", qPrintable(peer_));
        return false;
    default:
        simLog("%s: first request %u is not a login; closing", qPrintable(peer_), command);
        return false;
    }
}

void SimSession::processInput() {
    qsizetype offset = 0;
    while (!closed_ && input_.size() - offset >= qsizetype(kv_head_size)) {
        const auto* data = reinterpret_cast<const uint8_t*>(input_.constData()) + offset;
        const uint32_t available = uint32_t(input_.size() - offset);
        if (!clt_pack_head_magic_ok(data)) {
            simLog("%s: stream out of step (no packet header); closing", qPrintable(peer_));
            abort();
            return;
        }
        clt_pack_head peek;
        clt_pack_head_read(data, peek);
        if (peek.body_len > kMaxBody) {
            simLog("%s: request %u claims %u body bytes; closing", qPrintable(peer_), peek.command,
                   peek.body_len);
            abort();
            return;
        }
        const uint32_t total = kv_head_size + peek.body_len;
        if (available < total) break;
        if (kind_ == Kind::Unknown && !takeKind(peek.command)) {
            abort();
            return;
        }

        SimRequest request;
        loginCandidate_.reset();
        const int used = codec_.decode_request(data, total, request.head, request.body);
        offset += total;
        if (used < 0) {
            request.head = peek;
            request.body.clear();
            if (peek.command == 1001)
                sim::trade::LoginHandler::refuse(*this, request);
            else
                simLog("%s: request %u (serial %u) does not open under this session's keys; dropped",
                       qPrintable(peer_), peek.command, peek.serial);
            continue;
        }
        serve(request);
    }
    input_.remove(0, offset);
}

void SimSession::serve(const SimRequest& request) {
    if (request.command() == 1001) {
        sim::trade::LoginHandler::handle(*this, request);
        return;
    }
    if (!loggedIn_) {
        simLog("%s: request %u before login refused", qPrintable(peer_), request.command());
        return;
    }
    const sim::trade::TradeCommand* command = sim::trade::findTradeCommand(request.command());
    if (!passesChecks(request, command && command->carriesUserId)) return;
    if (!command) {
        simLog("%s: command %u is not served; ignored", qPrintable(peer_), request.command());
        return;
    }
    command->handle(*this, request);
}

bool SimSession::passesChecks(const SimRequest& request, bool carriesUserId) {
    util_byteios r = request.reader();
    uint32_t counter = 0;
    r.read_u32(counter);
    const uint32_t expected = securityCounter_ + 1;
    if (!r.ok || counter != expected) {
        simLog("%s: request %u refused: security counter %u, expected %u", qPrintable(peer_),
               request.command(), counter, expected);
        return false;
    }
    if (carriesUserId) {
        uint64_t user = 0;
        r.read_u64(user);
        if (!r.ok || user != account_.userId) {
            simLog("%s: request %u refused: user ID %llu is not this session's", qPrintable(peer_),
                   request.command(), static_cast<unsigned long long>(user));
            return false;
        }
    }
    // A refused request leaves the counter where it was, so the next genuine request still fits.
    securityCounter_ = counter;
    return true;
}

void SimSession::reply(const SimRequest& request, const std::vector<uint8_t>& body) {
    send(request.command(), request.serial(), body, true);
}

void SimSession::push(uint16_t command, const std::vector<uint8_t>& body) {
    send(command, 0, body, false);
}

void SimSession::send(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body, bool isReply) {
    if (closed_ || closeWhenFlushed_) return;
    std::vector<uint8_t> out;
    int length;
    const bool underOldKey = isReply && oldKeyRepliesLeft_ > 0 && command != 1001 &&
                             &codec_.keys.key_for_command(command) == &codec_.keys.ses_key;
    if (underOldKey) {
        // The client's fallback case: a reply still sealed with the key a key update replaced.
        const kv_key current = codec_.keys.ses_key;
        codec_.keys.ses_key = codec_.keys.ses_key_old;
        length = codec_.encode_reply(command, serial, body.data(), uint32_t(body.size()), out);
        codec_.keys.ses_key = current;
        --oldKeyRepliesLeft_;
    } else {
        length = codec_.encode_reply(command, serial, body.data(), uint32_t(body.size()), out);
    }
    if (length < 0) {
        simLog("%s: %s %u cannot be framed; not sent", qPrintable(peer_), isReply ? "reply" : "push",
               command);
        return;
    }
    enqueue(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size())), isReply);
}

void SimSession::sendRaw(const QByteArray& bytes) {
    if (closed_ || closeWhenFlushed_) return;
    enqueue(bytes, false);
}

void SimSession::enqueue(QByteArray bytes, bool isReply) {
    SimFaults& faults = server_.faults();
    Outgoing o;
    o.bytes = std::move(bytes);
    o.dueMs = nowMs() + std::max(0, faults.replyDelayMs);
    if (isReply && faults.splitNextReplyPauseMs >= 0) {
        o.splitPauseMs = faults.splitNextReplyPauseMs;
        faults.splitNextReplyPauseMs = -1;
    }
    outbox_.push_back(std::move(o));
    pump();
}

// Writes what is due, in order; a delayed or split packet holds back everything behind it.
void SimSession::pump() {
    while (!closed_ && !outbox_.empty()) {
        Outgoing& o = outbox_.front();
        const qint64 now = nowMs();
        if (o.dueMs > now) {
            outTimer_.start(int(o.dueMs - now));
            return;
        }
        if (o.splitPauseMs >= 0 && o.bytes.size() > 1) {
            const qsizetype half = o.bytes.size() / 2;
            socket_->write(o.bytes.left(half));
            socket_->flush();
            o.bytes.remove(0, half);
            o.dueMs = now + o.splitPauseMs;
            o.splitPauseMs = -1;
            continue;
        }
        socket_->write(o.bytes);
        outbox_.pop_front();
    }
    if (!closed_ && closeWhenFlushed_ && outbox_.empty()) socket_->disconnectFromHost();
}

void SimSession::closeAfterWrites() {
    if (closed_) return;
    closeWhenFlushed_ = true;
    pump();
}

void SimSession::abort() {
    if (closed_) return;
    socket_->abort();
    // abort() reports the disconnection only for a connected socket.
    onDisconnected();
}
