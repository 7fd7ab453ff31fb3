/*
 * Turns one TCP connection's byte stream into requests and sends replies and pushes back out.
 * onReadyRead appends to input_, and processInput cuts whole packets by their header, fixes the
 * connection's kind from the first one and opens each packet with codec_. The codec asks
 * findLoginKey for the key of a login envelope, which also records the account or trade session it
 * names. serve then checks the serial, login state, security counter and user ID before handing
 * the request to the kind's command table. Output goes send, enqueue, pump through outbox_, and
 * outTimer_ wakes pump for packets that are not yet due. Both closing paths end in onDisconnected,
 * which emits finished once.
 */
#include "core/SimSession.h"

#include "core/SimLog.h"
#include "core/SimServer.h"
#include "core/market/MarketDispatch.h"
#include "core/market/MarketLoginHandler.h"
#include "core/quote/QuoteDispatch.h"
#include "core/quote/QuoteLoginHandler.h"
#include "core/trade/LoginHandler.h"
#include "core/trade/TradeDispatch.h"
#include "protocol/util_endian.h"

#include <QDateTime>
#include <QTcpSocket>

namespace {

// Far beyond any request a client builds (its buffers are 10 KB): a stream claiming more is broken.
constexpr uint32_t kMaxBody = 1 << 20;

// Wall-clock milliseconds: each outbox due time is compared against this value.
qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Only used in serve's refusal text; a connection whose kind is still Unknown prints as "new".
const char* kindName(SimSession::Kind kind) {
    switch (kind) {
    case SimSession::Kind::Trade:
        return "trade";
    case SimSession::Kind::Market:
        return "market";
    case SimSession::Kind::Quotation:
        return "quotation";
    case SimSession::Kind::Unknown:
        break;
    }
    return "new";
}

} // namespace

// The socket becomes a child of the session, so it is deleted with it. outTimer_ is single-shot
// because pump restarts it for each packet that is not yet due.
SimSession::SimSession(SimServer& server, QTcpSocket* socket, QObject* parent)
    : QObject(parent), server_(server), socket_(socket),
      peer_(QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort())) {
    socket_->setParent(this);
    outTimer_.setSingleShot(true);
    connect(&outTimer_, &QTimer::timeout, this, &SimSession::pump);
    connect(socket_, &QTcpSocket::readyRead, this, &SimSession::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &SimSession::onDisconnected);
    // The codec calls this while decoding a login envelope to learn which key opens it; returning
    // false makes that decode fail.
    codec_.login_key = [this](uint16_t command, const uint8_t* clear, uint32_t length, kv_key& key) {
        return findLoginKey(command, clear, length, key);
    };
    simLog("connection from %s", qPrintable(peer_));
}

SimSession::~SimSession() = default;

// A trade or quotation login opens with the password digest of the account it names; a market login
// with the key of the live trade session it names (user ID, session ID).
bool SimSession::findLoginKey(uint16_t command, const uint8_t* clear, uint32_t length, kv_key& key) {
    // Trade and quotation logins carry the login text (an account number or login name) in the
    // clear part. The key is that account's stored password digest, and the account is kept for
    // the login handler. An unknown login returns false, so processInput answers with a refusal.
    if (command == 1001 || command == 5011) {
        loginCandidate_ = server_.store().findAccount(
            QString::fromUtf8(reinterpret_cast<const char*>(clear), qsizetype(length)));
        if (!loginCandidate_) return false;
        key = loginCandidate_->loginDigest;
        return true;
    }
    // The clear part of a market login is exactly 16 bytes: a big-endian user ID, then a session
    // ID. Any other length finds no key.
    if (command == 3001 && length == 16) {
        const uint64_t user = util_get_be<uint64_t>(clear);
        const uint64_t session = util_get_be<uint64_t>(clear + 8);
        const SimSession* trade = server_.findTradeSession(user, session);
        if (!trade) return false;
        // The first attempt uses the trade session's current key. processInput's retry sets
        // tryReplacedTradeKey_ to try the key a key update replaced.
        key = tryReplacedTradeKey_ ? trade->codec_.keys.ses_key_old : trade->codec_.keys.ses_key;
        // Records the key actually offered, so the market login handler seals its replies with the
        // same one.
        marketLoginCandidate_ = TradeSessionRef{trade->account(), session, key};
        return true;
    }
    return false;
}

// The command a connection of this kind logs in with. Unknown gives 0, but takeKind has already
// fixed the kind before any request is decoded.
uint16_t SimSession::loginCommand() const {
    switch (kind_) {
    case Kind::Trade:
        return 1001;
    case Kind::Market:
        return 3001;
    case Kind::Quotation:
        return 5011;
    case Kind::Unknown:
        break;
    }
    return 0;
}

// Sends the kind's own refusal for a login envelope that could not be opened.
void SimSession::refuseLogin(const SimRequest& request) {
    switch (kind_) {
    case Kind::Trade:
        sim::trade::LoginHandler::refuse(*this, request);
        break;
    case Kind::Market:
        sim::market::MarketLoginHandler::refuse(*this, request);
        break;
    case Kind::Quotation:
        sim::quote::QuoteLoginHandler::refuse(*this, request);
        break;
    case Kind::Unknown:
        break;
    }
}

// A login on an already logged-in connection also comes here. Resetting oldKeyRepliesLeft_ and
// tradingUnlocked_ makes it start clean. securityCounter is the baseline: the next request must
// carry securityCounter + 1.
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
    tradingUnlocked_ = false;
    loggedIn_ = true;
}

// ses_key takes the trade session's key as given so that login replies are sealed with it. The
// market key serves the rest, and earlier subscriptions are dropped.
void SimSession::beginMarketSession(const TradeSessionRef& trade, uint32_t securityCounter,
                                    const kv_key& marketKey) {
    account_ = trade.account;
    sessionId_ = trade.sessionId;
    securityCounter_ = securityCounter;
    codec_.keys.ses_key = trade.sessionKey;
    codec_.keys.set_mkt_key(marketKey.data());
    marketSubscriptions_ = {};
    loggedIn_ = true;
}

// A quotation session belongs to no trade session, so its session ID is 0.
void SimSession::beginQuotationSession(const SimAccount& account, uint32_t securityCounter,
                                       const kv_key& quotationKey) {
    account_ = account;
    sessionId_ = 0;
    securityCounter_ = securityCounter;
    codec_.keys.md5 = account.loginDigest;
    codec_.keys.set_info_key(quotationKey.data());
    chartSubscriptions_ = {};
    loggedIn_ = true;
}

// Keys and account stay as they were; only login-free requests are served from now on.
void SimSession::endSession() {
    loggedIn_ = false;
}

// A negative count is treated as 0, so replies use the new key at once. send counts the remaining
// old-key replies down.
void SimSession::replaceSessionKeys(const kv_key& sessionKey, const kv_key& webSessionKey,
                                    int oldKeyReplies) {
    codec_.keys.set_ses_key(sessionKey.data());
    codec_.keys.set_web_ses_key(webSessionKey.data());
    oldKeyRepliesLeft_ = std::max(0, oldKeyReplies);
}

// A packet split across reads stays in input_ until the rest arrives.
void SimSession::onReadyRead() {
    input_.append(socket_->readAll());
    processInput();
}

// The closed_ guard lets both abort's direct call and the socket's own signal arrive while
// finished is still emitted only once. Clearing outbox_ and stopping the timer keeps pump from
// writing to a closed socket.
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

// Reached only while the kind is Unknown. A first packet that is not one of the three logins makes
// processInput abort the connection.
bool SimSession::takeKind(uint16_t command) {
    switch (command) {
    case 1001:
        kind_ = Kind::Trade;
        return true;
    case 3001:
        kind_ = Kind::Market;
        return true;
    case 5011:
        kind_ = Kind::Quotation;
        return true;
    default:
        simLog("%s: first request %u is not a login; closing", qPrintable(peer_), command);
        return false;
    }
}

// offset walks over whole packets, and the consumed bytes are removed once at the end. Example: a
// complete packet followed by 3 bytes of the next one serves the first and keeps the 3 bytes. The
// loop also stops once a handler has closed the connection.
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
        // Capping the body length also keeps kv_head_size + body_len from overflowing a uint32 in
        // the next line.
        if (peek.body_len > kMaxBody) {
            simLog("%s: request %u claims %u body bytes; closing", qPrintable(peer_), peek.command,
                   peek.body_len);
            abort();
            return;
        }
        const uint32_t total = kv_head_size + peek.body_len;
        // An incomplete packet waits for more bytes; nothing is consumed.
        if (available < total) break;
        if (kind_ == Kind::Unknown && !takeKind(peek.command)) {
            abort();
            return;
        }

        SimRequest request;
        // Cleared before each decode, because findLoginKey sets them only for a login envelope; a
        // stale candidate would otherwise reach the handler.
        loginCandidate_.reset();
        marketLoginCandidate_.reset();
        int used = codec_.decode_request(data, total, request.head, request.body);
        // A second try with the replaced trade key, only when the first decode found a trade
        // session but could not open the envelope.
        if (used < 0 && peek.command == 3001 && marketLoginCandidate_) {
            tryReplacedTradeKey_ = true;
            used = codec_.decode_request(data, total, request.head, request.body);
            tryReplacedTradeKey_ = false;
        }
        // The packet is skipped even when it cannot be opened, so the stream stays in step.
        offset += total;
        // An undecodable login gets a refusal built from the peeked header and an empty body. Any
        // other undecodable packet is only logged and does not count as a violation.
        if (used < 0) {
            request.head = peek;
            request.body.clear();
            if (peek.command == loginCommand())
                refuseLogin(request);
            else
                simLog("%s: request %u (serial %u) does not open under this session's keys; dropped",
                       qPrintable(peer_), peek.command, peek.serial);
            continue;
        }
        serve(request);
    }
    input_.remove(0, offset);
}

// The serial check covers logins too. Example: after serial 0xFFFFFFFF, serial 1 gives a
// difference of 2 and is accepted, while a repeated serial gives 0 and is refused.
void SimSession::serve(const SimRequest& request) {
    // Serial arithmetic, so the numbers may wrap: a serial not newer than the last one is a replay.
    if (haveSerial_ && int32_t(request.serial() - lastSerial_) <= 0) {
        violation(request, QStringLiteral("serial %1 was used before").arg(request.serial()));
        return;
    }
    haveSerial_ = true;
    lastSerial_ = request.serial();
    // Login commands are counted and handed to the login handler whether or not the connection is
    // logged in, so a re-login reaches the handler too.
    if (request.command() == loginCommand()) {
        ++server_.traffic().requests;
        if (kind_ == Kind::Trade) sim::trade::LoginHandler::handle(*this, request);
        if (kind_ == Kind::Market) sim::market::MarketLoginHandler::handle(*this, request);
        if (kind_ == Kind::Quotation) sim::quote::QuoteLoginHandler::handle(*this, request);
        return;
    }
    if (!loggedIn_) {
        violation(request, QStringLiteral("not logged in"));
        return;
    }
    if (kind_ == Kind::Trade) {
        const sim::trade::TradeCommand* command = sim::trade::findTradeCommand(request.command());
        // On a trade connection the security counter is checked before the command lookup. An
        // unserved command with the right counter still advances the counter before it is refused.
        if (!passesChecks(request, true, command && command->carriesUserId)) return;
        if (!command) {
            violation(request, QStringLiteral("the command is not served"));
            return;
        }
        ++server_.traffic().requests;
        command->handle(*this, request);
        return;
    }
    // Market and quotation connections refuse unknown commands before any check. Whether the
    // counter is checked follows the command's own flag, and the user ID is never checked here.
    const SimCommand* command = kind_ == Kind::Market ? sim::market::findMarketCommand(request.command())
                                                      : sim::quote::findQuoteCommand(request.command());
    if (!command) {
        violation(request,
                  QStringLiteral("the command is not served on a %1 connection").arg(kindName(kind_)));
        return;
    }
    if (!passesChecks(request, command->carriesSecurityCounter, false)) return;
    ++server_.traffic().requests;
    command->handle(*this, request);
}

// The one check of every connection kind: a request built with the security counter carries the
// next value, and one that names a user names this session's.
bool SimSession::passesChecks(const SimRequest& request, bool carriesSecurityCounter, bool carriesUserId) {
    if (!carriesSecurityCounter) return true;
    util_byteios r = request.reader();
    uint32_t counter = 0;
    r.read_u32(counter);
    const uint32_t expected = securityCounter_ + 1;
    if (!r.ok || counter != expected) {
        violation(request, QStringLiteral("security counter %1, expected %2").arg(counter).arg(expected));
        return false;
    }
    if (carriesUserId) {
        uint64_t user = 0;
        r.read_u64(user);
        if (!r.ok || user != account_.userId) {
            violation(request, QStringLiteral("user ID %1 is not this session's").arg(user));
            return false;
        }
    }
    // A refused request leaves the counter where it was, so the next genuine request still fits.
    securityCounter_ = counter;
    return true;
}

// The count never goes down. Refusals 1 to 7 are only logged; the 8th closes the connection after
// pending writes. Later ones do nothing more, because closing is already under way.
void SimSession::violation(const SimRequest& request, const QString& why) {
    simLog("%s: request %u refused: %s", qPrintable(peer_), request.command(), qPrintable(why));
    if (++violations_ < kMaxViolations || closeWhenFlushed_ || closed_) return;
    simLog("%s: closing the connection after %d refused requests", qPrintable(peer_), violations_);
    closeAfterWrites();
}

// A reply echoes its request's command and serial. A push uses serial 0 and is never split or
// sealed with the old key.
void SimSession::reply(const SimRequest& request, const std::vector<uint8_t>& body) {
    send(request.command(), request.serial(), body, true);
}

void SimSession::push(uint16_t command, const std::vector<uint8_t>& body) {
    send(command, 0, body, false);
}

// Nothing is framed or counted once the connection is closing.
void SimSession::send(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body, bool isReply) {
    if (!canSend()) return;
    std::vector<uint8_t> out;
    int length;
    // Only replies other than the 1001 login reply, and only for commands whose key is ses_key
    // itself (compared by address), use the old key. Its value is swapped in for one encode and
    // put back, and the counter drops only when it was used.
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
    // A packet that cannot be framed is neither counted in the traffic nor queued.
    if (length < 0) {
        simLog("%s: %s %u cannot be framed; not sent", qPrintable(peer_), isReply ? "reply" : "push",
               command);
        return;
    }
    ++(isReply ? server_.traffic().replies : server_.traffic().pushes);
    enqueue(QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size())), isReply);
}

// The bytes go out as given, with no framing and no traffic count. They are still delayed, but
// never split.
void SimSession::sendRaw(const QByteArray& bytes) {
    if (!canSend()) return;
    enqueue(bytes, false);
}

// The delay is read when a packet is queued, and a negative delay counts as 0. The split fault
// lives in the server's single SimFaults, so the first reply queued on any session after it was
// set takes it and clears it.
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
    // Once a requested close has nothing left to write, disconnectFromHost lets the socket send
    // its buffered bytes. Its disconnected signal then ends in onDisconnected.
    if (!closed_ && closeWhenFlushed_ && outbox_.empty()) socket_->disconnectFromHost();
}

// canSend is false from here on, so only what is already queued still goes out.
void SimSession::closeAfterWrites() {
    if (closed_) return;
    closeWhenFlushed_ = true;
    pump();
}

// Unlike closeAfterWrites, QTcpSocket::abort discards anything not yet written.
void SimSession::abort() {
    if (closed_) return;
    socket_->abort();
    // abort() reports the disconnection only for a connected socket.
    onDisconnected();
}
