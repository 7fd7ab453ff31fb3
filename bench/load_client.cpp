/*
 * Drives each simulated client without blocking, from login to trading unlock, market login and
 * subscription, then counts price pushes and times orders. `LoadConnection` frames outgoing
 * requests under its key set and reassembles incoming bytes into whole packets, handing each
 * opened command, serial and body to a handler. `LoadClient` owns a trade connection and a market
 * connection, and each reply it handles sends the next request and advances `stage_`. Keys and
 * counters learned from one reply are stored before the next request is sealed with them. Any
 * connection failure goes to `fail()`, which leaves the client in Failed.
 */
#include "load_client.h"

#include "e2e/sim_client.h"
#include "e2e/sim_market_client.h"
#include "fixtures/packets.h"

#include <QHostAddress>

#include <cstdio>
#include <cstring>

namespace {

// Serials only have to grow per connection; one counter for the process gives that.
uint32_t nextSerial() {
    // Shared by every connection in the process, so serials keep increasing on each connection.
    // Order replies are matched back to their send time by serial.
    static uint32_t serial = 1;
    return serial++;
}

constexpr uint32_t kLowestPrice = 10; // HK$0.010

} // namespace

LoadConnection::LoadConnection(PacketHandler onPacket, std::function<void(const QString&)> onFailure)
    : onPacket_(std::move(onPacket)), onFailure_(std::move(onFailure)) {
    // Low delay disables Nagle batching, so each small order leaves at once and round trips are
    // not inflated.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&socket_, &QTcpSocket::readyRead, this, &LoadConnection::onReadyRead);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        if (onConnected_) onConnected_();
    });
    // Any socket error, including the server closing the connection, becomes a failure of the
    // owning client.
    connect(&socket_, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { onFailure_(socket_.errorString()); });
}

// The callback is stored before connecting so the connected signal always finds it.
void LoadConnection::connectTo(uint16_t port, std::function<void()> onConnected) {
    onConnected_ = std::move(onConnected);
    socket_.connectToHost(QHostAddress::LocalHost, port);
}

// A request that cannot be framed is reported as a failure but still returns a serial. An order
// sent this way is then recorded as pending and never answered.
uint32_t LoadConnection::send(uint16_t command, const std::vector<uint8_t>& body) {
    const uint32_t serial = nextSerial();
    const std::vector<uint8_t> wire = kv_test_request(command, body, serial, &keys);
    if (wire.empty()) {
        onFailure_(QStringLiteral("request %1 cannot be framed").arg(command));
        return serial;
    }
    socket_.write(reinterpret_cast<const char*>(wire.data()), qsizetype(wire.size()));
    return serial;
}

// Pre-incremented, so the first request after a login carries the login's counter plus one.
uint32_t LoadConnection::sendWithCounter(uint16_t command, const std::vector<uint8_t>& rest) {
    std::vector<uint8_t> body = simBody([&](util_byteios& w) { w.write_u32(++counter); });
    body.insert(body.end(), rest.begin(), rest.end());
    return send(command, body);
}

// Appends the new bytes to what was left over and opens each complete packet in turn. An
// incomplete tail is kept for the next read: two and a half packets yield two calls and keep the
// half. A bad magic or a packet that fails to open drops the whole buffer.
void LoadConnection::onReadyRead() {
    const QByteArray in = socket_.readAll();
    bytesIn += uint64_t(in.size());
    pending_.append(in);
    const auto* data = reinterpret_cast<const uint8_t*>(pending_.constData());
    const size_t size = size_t(pending_.size());
    size_t at = 0;
    while (size - at >= kv_head_size) {
        if (!clt_pack_head_magic_ok(data + at)) {
            onFailure_(QStringLiteral("a packet without the magic"));
            pending_.clear();
            return;
        }
        clt_pack_head head;
        clt_pack_head_read(data + at, head);
        // Header plus body length. If fewer bytes have arrived, the loop waits for the next read.
        const size_t total = kv_head_size + head.body_len;
        if (size - at < total) break;
        // A fresh packer per packet, built from the current keys, so a key set by the handler for
        // one packet applies to the next.
        kv_test_packer packer(keys);
        packer.init(0, uint32_t(total));
        if (packer.decode(data + at, uint32_t(total)) != int(total)) {
            onFailure_(QStringLiteral("packet %1 does not open").arg(head.command));
            pending_.clear();
            return;
        }
        // The body is copied out and `at` moved before the handler runs.
        const std::vector<uint8_t> body(packer.reader.data, packer.reader.data + packer.reader.size);
        at += total;
        onPacket_(packer.recv_head.command, packer.recv_head.serial, body);
    }
    pending_.remove(0, qsizetype(at));
}

LoadClient::LoadClient(int index, LoadAccount account, std::vector<std::string> codes, QObject* parent)
    : QObject(parent), index_(index), account_(std::move(account)), codes_(std::move(codes)),
      trade_([this](uint16_t c, uint32_t s, const std::vector<uint8_t>& b) { onTradePacket(c, s, b); },
             [this](const QString& why) { fail(QStringLiteral("trade connection: ") + why); }),
      market_([this](uint16_t c, uint32_t s, const std::vector<uint8_t>& b) { onMarketPacket(c, s, b); },
              [this](const QString& why) { fail(QStringLiteral("market connection: ") + why); }) {
    // One clock per client times order round trips and gaps between pushes.
    clock_.start();
}

void LoadClient::start(uint16_t port) {
    port_ = port;
    setStage(Stage::TradeLogin);
    trade_.connectTo(port, [this] {
        // The login password becomes the key for the login request before that request is sealed.
        trade_.keys.set_pswd(account_.password.data(), uint8_t(account_.password.size()));
        // A device address of the client's own, cut to the 16 bytes the wire has room for.
        char address[24] = {};
        // Index 300 gives "02:00:00:00:01:2c", 17 characters, which the copy below cuts to
        // "02:00:00:00:01:2".
        std::snprintf(address, sizeof address, "02:00:00:00:%02x:%02x", (index_ >> 8) & 0xff, index_ & 0xff);
        char device[16] = {};
        std::memcpy(device, address, sizeof device);
        trade_.send(
            1001, simBody([&](util_byteios& w) {
                // Holding the server's error table version keeps the table out of the reply.
                w.write_str8(account_.login).write_u32(0).write(device, 16).write_u8(0x61).write_u32(2);
            }));
    });
}

// Prepends the user id learned at login to a request body.
std::vector<uint8_t> LoadClient::withUser(const std::vector<uint8_t>& rest) const {
    std::vector<uint8_t> body = simBody([&](util_byteios& w) { w.write_u64(userId_); });
    body.insert(body.end(), rest.begin(), rest.end());
    return body;
}

// A count, then each code with three flags, all 1 to subscribe or all 0 to cancel.
std::vector<uint8_t> LoadClient::subscription(bool on) const {
    return simBody([&](util_byteios& w) {
        w.write_u32(uint32_t(codes_.size()));
        const uint8_t flag = on ? 1 : 0;
        for (const std::string& code : codes_)
            w.write_str8(code).write_u8(flag).write_u8(flag).write_u8(flag); // price, book, price
    });
}

void LoadClient::placeOrder(const std::string& code, uint64_t quantity) {
    // Orders asked for outside Ready are dropped without being counted.
    if (stage_ != Stage::Ready) return;
    const uint32_t serial =
        trade_.sendWithCounter(2211, withUser(simBody([&](util_byteios& w) {
                                   w.write_u8(0).write_u8(0).write_str8(code);
                                   w.write_u64(quantity).write_u32(kLowestPrice).write_u8(1);
                               })));
    // Keyed by serial; the reply handler measures the round trip from this time.
    pending_[serial] = clock_.nsecsElapsed();
    ++ordersSent;
}

void LoadClient::keepAlive() {
    if (stage_ != Stage::Ready) return;
    trade_.sendWithCounter(1003);
    market_.sendWithCounter(3003);
}

void LoadClient::unsubscribe() {
    if (stage_ != Stage::Ready) return;
    // Set before sending, so the 3151 reply is taken as the cancel's answer and moves the client
    // to Done.
    setStage(Stage::Unsubscribe);
    market_.send(3151, subscription(false));
}

void LoadClient::setStage(Stage stage) {
    if (stage_ == stage) return;
    stage_ = stage;
    // Emitted only on a real change.
    emit stageChanged(this);
}

void LoadClient::fail(const QString& why) {
    // Failed and Done are final, and only the first failure's reason is kept.
    if (stage_ == Stage::Failed || stage_ == Stage::Done) return;
    failure_ = why;
    setStage(Stage::Failed);
}

void LoadClient::onTradePacket(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body) {
    util_byteios r(body.data(), uint32_t(body.size()));
    uint8_t result = 0xff;
    // The session keys, counter and ids are stored before the unlock request, because that request
    // is sealed and counted with them.
    if (command == 1001 && stage_ == Stage::TradeLogin) {
        SimPacketIn p;
        p.opened = true;
        p.body = body;
        const SimLoginReply login = simParseLogin(p);
        if (login.result != 0 || !login.complete) return fail(QStringLiteral("login refused"));
        trade_.keys.set_ses_key(login.sessionKey.data());
        trade_.keys.set_web_ses_key(login.webSessionKey.data());
        trade_.counter = login.securityCounter;
        userId_ = login.userId;
        sessionId_ = login.sessionId;
        setStage(Stage::Unlock);
        // The unlock sends a 16-byte digest of the trading password rather than the password.
        const kv_key digest = simDigest(account_.tradingPassword);
        trade_.sendWithCounter(2006, withUser(simBody([&](util_byteios& w) {
                                   w.write_u8(1).write_u16(16).write(digest.data(), 16);
                               })));
    } else if (command == 2006 && stage_ == Stage::Unlock) {
        r.read_u8(result);
        if (result != 0) return fail(QStringLiteral("trading password refused"));
        setStage(Stage::MarketLogin);
        market_.keys.ses_key = trade_.keys.ses_key; // seals the market login both ways
        // The market connection is opened only after trading is unlocked.
        market_.connectTo(port_, [this] {
            market_.send(3001, simBody([&](util_byteios& w) {
                             w.write_u64(userId_).write_u64(sessionId_).write_u32(0).write_u64(userId_);
                         }));
        });
    } else if (command == 2211) {
        // Replies with no pending serial are ignored, so each order is counted at most once.
        const auto it = pending_.find(serial);
        if (it == pending_.end()) return;
        // Nanoseconds to milliseconds: 2,500,000 ns gives 2.5 ms.
        roundTripsMs.push_back(double(clock_.nsecsElapsed() - it->second) / 1e6);
        pending_.erase(it);
        r.read_u8(result);
        // A body too short to read the result counts as refused.
        ++(r.ok && result == 0 ? ordersAccepted : ordersRefused);
    }
}

void LoadClient::onMarketPacket(uint16_t command, uint32_t, const std::vector<uint8_t>& body) {
    util_byteios r(body.data(), uint32_t(body.size()));
    uint8_t result = 0xff;
    // Pushes are counted in any stage. A push with bytes left over counts only as malformed and
    // does not reset the gap timer.
    if (command == 3152) {
        const auto records = simParseTradingData(r);
        if (!records || r.remaining() != 0) {
            ++malformedPushes;
            return;
        }
        ++pushes;
        priceRecords += records->size();
        const qint64 now = clock_.elapsed();
        // The first push only sets the time. After that, pushes at 1000 ms and 1350 ms make a 350
        // ms gap, recorded only while gaps are being counted.
        if (countGaps && lastPushMs_ >= 0) worstPushGapMs = std::max(worstPushGapMs, now - lastPushMs_);
        lastPushMs_ = now;
    } else if (command == 3001 && stage_ == Stage::MarketLogin) {
        kv_key key{};
        uint16_t keyUpdate = 0, keepAliveSeconds = 0;
        uint32_t counter = 0;
        r.read_u8(result)
            .read(key.data(), 16)
            .read_u16(keyUpdate)
            .read_u16(keepAliveSeconds)
            .read_u32(counter);
        // The market login reply is read field by field, and a body too short for any field fails
        // the client.
        if (!r.ok || result != 0) return fail(QStringLiteral("market login refused"));
        market_.keys.set_mkt_key(key.data());
        market_.counter = counter;
        setStage(Stage::Subscribe);
        market_.send(3151, subscription(true));
    } else if (command == 3151) {
        r.read_u8(result);
        const auto records = simParseTradingData(r);
        // A refused result fails the client whatever its stage.
        if (result != 0 || !records) return fail(QStringLiteral("subscription refused"));
        if (stage_ == Stage::Subscribe) {
            // In Subscribe the answer must carry one record per code; a partial answer fails the
            // client.
            if (records->size() != codes_.size())
                return fail(QStringLiteral("subscription answered in part"));
            setStage(Stage::Ready);
        } else if (stage_ == Stage::Unsubscribe) {
            setStage(Stage::Done);
        }
    }
}
