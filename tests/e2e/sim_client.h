/*
 * A blocking raw client that the end-to-end tests use to talk to the simulator's protocol
 * directly. SimTestClient owns a QTcpSocket and a byte buffer. send seals a body under the
 * client's kv_key_set and writes it. read buffers bytes until a whole packet with a good magic is
 * present, then tries to open it with the same keys. login, marketLogin and quoteLogin each send
 * one request, read one reply and parse it into a reply struct; only a complete success installs
 * the returned key and security counter into keys and sec, which later send and sendSec calls then
 * use. Free helpers build bodies through util_byteios and parse push and settings bodies.
 */
#pragma once
// A tiny blocking client for the simulator tests: a raw QTcpSocket, requests framed and replies
// opened by the client's packet code. Each client keeps its own keys and never touches the
// process-wide store, so several clients, and the library itself, can share a test process.

#include "fixtures/packets.h"
#include "protocol/kv_envelope.h"
#include "protocol/kv_keys.h"
#include "protocol/kv_packer.h"
#include "protocol/util_byteios.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A body built with the cursor; empty when it overran.
template <class F>
std::vector<uint8_t> simBody(F build) {
    // Each body is built in a fixed 10240-byte scratch buffer, so a larger body comes back empty
    // rather than cut short.
    std::vector<uint8_t> b(10240);
    util_byteios w(b.data(), uint32_t(b.size()));
    build(w);
    // The cursor's write position is the body length; a body holding one u32 comes out 4 bytes
    // long.
    b.resize(w.ok ? w.wpos : 0);
    return b;
}

// Gives the key a client holding this password would get from set_pswd, without touching any
// client's keys.
inline kv_key simDigest(const std::string& password) {
    kv_key_set keys;
    keys.set_pswd(password.data(), uint8_t(password.size()));
    return keys.md5;
}

// One framed packet. head is the raw header, replaced by the decoded head when the packet opened.
// wire keeps the received body even when it did not open, so packets the keys cannot open can
// still be inspected.
struct SimPacketIn {
    clt_pack_head head;
    bool opened = false;       // the body opened under the client's keys
    std::vector<uint8_t> body; // plain body when opened
    std::vector<uint8_t> wire; // body as received

    // On a packet that did not open, body is empty, so the first read through this cursor already
    // overruns.
    util_byteios reader() const { return util_byteios(body.data(), uint32_t(body.size())); }
};

// Holds every field of a 1001 reply; result picks the group that is filled: 0 fills the session
// fields through the table, 1 the redirect, 2 busyValue, 255 message.
struct SimLoginReply {
    struct Address {
        std::string host;
        uint16_t port = 0;
    };
    bool received = false;
    uint8_t result = 0;
    bool complete = false; // every success field read, trailer included, nothing left over
    uint64_t userId = 0;
    uint32_t unused = 0;
    uint32_t serviceType = 0;
    std::string identifier;
    uint8_t userState = 0;
    uint8_t hasTradePassword = 0;
    std::string name;
    uint64_t sessionId = 0;
    kv_key sessionKey{};
    kv_key webSessionKey{};
    std::string webLinkPrefix;
    uint16_t keyUpdateInterval = 0;
    uint16_t keepAliveInterval = 0;
    uint32_t securityCounter = 0;
    uint64_t serverTime = 0;
    uint8_t upgradeFlag = 0;
    // Three addresses in wire order, each a length-prefixed host followed by a u16 port.
    std::array<Address, 3> addresses;
    uint32_t tableCompressed = 0;
    uint32_t tablePlain = 0;
    std::vector<uint8_t> table;
    std::string redirectHost; // result 1
    uint16_t redirectPort = 0;
    uint16_t busyValue = 0; // result 2
    std::string message;    // result 255
};

// Reads fields in wire order with chained reads; once a read overruns, ok stays false, so complete
// is the single test of a well-formed reply. received is false when the packet did not open or
// held no result byte at all.
inline SimLoginReply simParseLogin(const SimPacketIn& p) {
    SimLoginReply out;
    out.received = p.opened;
    util_byteios r = p.reader();
    r.read_u8(out.result);
    // A body too short for the result byte counts as not received, even when it opened.
    if (!r.ok) out.received = false;
    switch (out.result) {
    case 0: {
        r.read_u64(out.userId).read_u32(out.unused).read_u32(out.serviceType).read_str8(out.identifier);
        r.read_u8(out.userState).read_u8(out.hasTradePassword).read_str8(out.name).read_u64(out.sessionId);
        r.read(out.sessionKey.data(), 16).read(out.webSessionKey.data(), 16).read_str8(out.webLinkPrefix);
        r.read_u16(out.keyUpdateInterval).read_u16(out.keepAliveInterval).read_u32(out.securityCounter);
        r.read_u64(out.serverTime).read_u8(out.upgradeFlag);
        for (auto& a : out.addresses)
            r.read_str8(a.host).read_u16(a.port);
        r.read_u32(out.tableCompressed).read_u32(out.tablePlain);
        // The table is copied only when its declared length fits in what remains, so an oversized
        // length never reads past the body. read_ptr must be taken before read(n) advances past
        // those bytes.
        if (r.ok && out.tableCompressed <= r.remaining()) {
            out.table.assign(r.read_ptr(), r.read_ptr() + out.tableCompressed);
            r.read(out.tableCompressed);
        }
        uint32_t trailer = 0;
        // The trailer is a u32 length followed by that many bytes, skipped unread; complete then
        // also needs the body to end exactly there.
        r.read_u32(trailer).read(trailer);
        out.complete = r.ok && r.remaining() == 0;
        break;
    }
    // Results other than 0 only need their own fields present; bytes after them are not checked.
    case 1:
        r.read_str8(out.redirectHost).read_u16(out.redirectPort);
        out.complete = r.ok;
        break;
    case 2:
        r.read_u16(out.busyValue);
        out.complete = r.ok;
        break;
    case 255:
        r.read_str16(out.message);
        out.complete = r.ok;
        break;
    // An unknown result reads nothing more, so complete only says the result byte was there.
    default:
        out.complete = r.ok;
    }
    return out;
}

// result starts at 0xff so a reply that never arrived cannot read as success 0.
struct SimMarketLoginReply {
    bool received = false; // a 3001 reply that opened under the trade session key
    uint8_t result = 0xff;
    bool complete = false; // every field of the result read, nothing left over
    kv_key marketKey{};
    uint16_t keyUpdateInterval = 0;
    uint16_t keepAliveInterval = 0;
    uint32_t securityCounter = 0;
    uint16_t reason = 0; // results other than 0
};

// Same layout of flags as the market reply; zeroes is only meaningful for result 0.
struct SimQuoteLoginReply {
    bool received = false;
    uint8_t result = 0xff;
    bool complete = false;
    bool zeroes = false; // the unused fields of a success are zero or empty
    kv_key quoteKey{};
    uint16_t keyUpdateInterval = 0;
    uint16_t keepAliveInterval = 0;
    uint32_t securityCounter = 0;
    std::string message; // result 255
};

// One connection per object. keys, sec, userId and sessionId are public state: the login methods
// fill them and send and sendSec read them, so code outside can also inspect or overwrite them
// between calls.
class SimTestClient {
public:
    // Default device text, copied into the 16-byte device field of the 1001 and 5011 logins.
    static constexpr const char* kDevice = "aa:bb:cc:00:00:01";

    // Blocks for up to 10 s; a failed connection is not reported here, only through connected().
    explicit SimTestClient(uint16_t port) {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket_.waitForConnected(10000);
    }

    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    QTcpSocket& socket() { return socket_; }

    kv_key_set keys;
    uint32_t sec = 0;
    uint64_t userId = 0;
    uint64_t sessionId = 0;

    // Frames under this client's keys and sends; the serial number it used.
    uint32_t send(uint16_t command, const std::vector<uint8_t>& body) {
        // nextSerial is one static counter, so serials keep rising across every client in the
        // process, starting at 1.
        const uint32_t serial = nextSerial()++;
        // The request is sealed with whatever keys hold at this moment, so a send must come after
        // the login that installed the key it needs.
        const std::vector<uint8_t> wire = kv_test_request(command, body, serial, &keys);
        socket_.write(reinterpret_cast<const char*>(wire.data()), qsizetype(wire.size()));
        socket_.flush();
        return serial;
    }

    // A request that starts with the next security counter, as a client builds most of them.
    uint32_t sendSec(uint16_t command, const std::vector<uint8_t>& rest = {}) {
        // The counter is pre-incremented: after a login reporting counter 41, the first sendSec
        // carries 42 and sec stays 42 for the next call.
        std::vector<uint8_t> body = simBody([&](util_byteios& w) { w.write_u32(++sec); });
        body.insert(body.end(), rest.begin(), rest.end());
        return send(command, body);
    }

    // The next packet, opened with the client's keys (the previous session key as fallback).
    std::optional<SimPacketIn> read(int timeoutMs = 10000) {
        // The deadline covers the whole call, not each wait. Bytes after a returned packet stay in
        // pending_ for the next read.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            if (pending_.size() >= qsizetype(kv_head_size)) {
                clt_pack_head head;
                const auto* data = reinterpret_cast<const uint8_t*>(pending_.constData());
                clt_pack_head_read(data, head);
                // A packet is taken only once header plus declared body are buffered; with a
                // body_len of 20, kv_head_size + 20 bytes must be present.
                const qsizetype total = qsizetype(kv_head_size) + head.body_len;
                if (clt_pack_head_magic_ok(data) && pending_.size() >= total) {
                    SimPacketIn p;
                    p.head = head;
                    p.wire.assign(data + kv_head_size, data + total);
                    kv_test_packer packer(keys);
                    packer.init(0, uint32_t(total));
                    // The packet counts as opened only when decode consumes exactly total bytes;
                    // otherwise it is still returned with its raw body and removed from the
                    // buffer.
                    if (packer.decode(data, uint32_t(total)) == int(total)) {
                        p.opened = true;
                        p.head = packer.recv_head;
                        p.body.assign(packer.reader.data, packer.reader.data + packer.reader.size);
                    }
                    pending_.remove(0, total);
                    return p;
                }
                // A header whose magic check fails makes read give up at once and leaves those
                // bytes in pending_, so later reads stop at the same bytes.
                if (!clt_pack_head_magic_ok(data)) return std::nullopt;
            }
            // Waits only when no whole packet is buffered; returns nothing once the deadline
            // passes without new bytes.
            if (!waitForBytes(deadline)) return std::nullopt;
        }
    }

    // Exactly n bytes as they come, without framing.
    QByteArray readRaw(qsizetype n, int timeoutMs = 10000) {
        // Shares pending_ with read, so raw and framed reads can be mixed; on timeout it returns
        // fewer than n bytes, possibly none.
        QDeadlineTimer deadline(timeoutMs);
        while (pending_.size() < n && waitForBytes(deadline)) {
        }
        const QByteArray out = pending_.left(n);
        pending_.remove(0, out.size());
        return out;
    }

    // The password key is set before sending because it seals the 1001 request; a failed or
    // malformed reply leaves the password key installed but sec, userId and sessionId unchanged.
    SimLoginReply login(const std::string& name, const std::string& password,
                        const std::string& device = kDevice, uint32_t errorTableVersion = 0) {
        keys.set_pswd(password.data(), uint8_t(password.size()));
        // A shorter device string is zero-padded to 16 bytes and a longer one is cut to 16; no
        // terminator is written.
        char text[16] = {};
        device.copy(text, sizeof text);
        send(1001, simBody([&](util_byteios& w) {
                 w.write_str8(name).write_u32(0).write(text, 16).write_u8(0x61).write_u32(errorTableVersion);
             }));
        const std::optional<SimPacketIn> p = read();
        // No reply, or a reply to another command, yields a default reply with received false.
        if (!p || p->head.command != 1001) return {};
        SimLoginReply reply = simParseLogin(*p);
        if (reply.received && reply.result == 0 && reply.complete) {
            keys.set_ses_key(reply.sessionKey.data());
            keys.set_web_ses_key(reply.webSessionKey.data());
            sec = reply.securityCounter;
            userId = reply.userId;
            sessionId = reply.sessionId;
        }
        return reply;
    }

    // A market login (3001) for a trade client's live session: this client takes the trade session
    // key, which seals the login both ways, and on success the market key and security counter.
    SimMarketLoginReply marketLogin(const SimTestClient& trade) {
        // Only the session key is borrowed; the trade client's own state is left as it was.
        keys.ses_key = trade.keys.ses_key;
        return marketLogin(trade.userId, trade.sessionId, trade.userId);
    }
    // Takes the two user ids separately, so they can differ, and seals with whatever ses_key this
    // client already holds.
    SimMarketLoginReply marketLogin(uint64_t user, uint64_t session, uint64_t userAgain) {
        send(3001, simBody([&](util_byteios& w) {
                 w.write_u64(user).write_u64(session).write_u32(0).write_u64(userAgain);
             }));
        SimMarketLoginReply out;
        const std::optional<SimPacketIn> p = read();
        if (!p || p->head.command != 3001) return out;
        out.received = p->opened;
        util_byteios r = p->reader();
        r.read_u8(out.result);
        // A success carries key, two intervals and counter; any other result carries only a u16
        // reason.
        if (out.result == 0)
            r.read(out.marketKey.data(), 16)
                .read_u16(out.keyUpdateInterval)
                .read_u16(out.keepAliveInterval)
                .read_u32(out.securityCounter);
        else
            r.read_u16(out.reason);
        // complete needs an opened packet, every read in range and nothing left over. Only then
        // does a success install the market key, replace sec with the reply's counter and set
        // userId to the first id passed.
        out.complete = out.received && r.ok && r.remaining() == 0;
        if (out.complete && out.result == 0) {
            keys.set_mkt_key(out.marketKey.data());
            sec = out.securityCounter;
            userId = user;
        }
        return out;
    }

    // A quotation login (5011) with the account's password.
    SimQuoteLoginReply quoteLogin(const std::string& name, const std::string& password,
                                  const std::string& device = kDevice) {
        // Sealed with the password key like 1001, but the request body has no error-table version.
        keys.set_pswd(password.data(), uint8_t(password.size()));
        char text[16] = {};
        device.copy(text, sizeof text);
        send(5011,
             simBody([&](util_byteios& w) { w.write_str8(name).write_u32(0).write(text, 16).write_u8(97); }));
        SimQuoteLoginReply out;
        const std::optional<SimPacketIn> p = read();
        if (!p || p->head.command != 5011) return out;
        out.received = p->opened;
        util_byteios r = p->reader();
        r.read_u8(out.result);
        if (out.result == 0) {
            // A success reply carries placeholder fields around the key; zeroes checks the u8, the
            // two texts, the u16 and the u64 values last read into the placeholders. The 16 bytes
            // after the key are skipped unchecked.
            uint64_t u64 = 1;
            uint8_t u8 = 1;
            std::string text1, text2;
            uint16_t u16 = 1;
            r.read_u64(u64).read_u8(u8).read_str8(text1).read_u64(u64);
            out.zeroes = u64 == 0 && u8 == 0 && text1.empty();
            r.read(out.quoteKey.data(), 16)
                .read(16)
                .read_u16(out.keyUpdateInterval)
                .read_u16(out.keepAliveInterval);
            r.read_u32(out.securityCounter).read_u64(u64).read_u8(u8).read_str8(text2).read_u16(u16);
            out.zeroes = out.zeroes && u64 == 0 && u8 == 0 && text2.empty() && u16 == 0;
        } else if (out.result == 255) {
            r.read_str16(out.message);
        }
        out.complete = out.received && r.ok && r.remaining() == 0;
        if (out.complete && out.result == 0) {
            // The quotation key goes into the info key slot, and later sends are sealed with it.
            keys.set_info_key(out.quoteKey.data());
            sec = out.securityCounter;
        }
        return out;
    }

    // Waits for the next bytes from the server; how many are buffered, unread, tells the rest.
    bool waitForData(int timeoutMs = 10000) { return waitForBytes(QDeadlineTimer(timeoutMs)); }
    // Bytes received but not yet taken by read or readRaw.
    qsizetype buffered() const { return pending_.size(); }

    // True once the server has closed the connection.
    bool waitForDisconnect(int timeoutMs = 10000) {
        QDeadlineTimer deadline(timeoutMs);
        while (socket_.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
            // Every wait lasts at least 1 ms, so a nearly expired deadline still gets one short
            // wait.
            if (socket_.waitForDisconnected(int(std::max<qint64>(1, deadline.remainingTime())))) break;
            pending_.append(socket_.readAll());
        }
        return socket_.state() == QAbstractSocket::UnconnectedState;
    }

private:
    // A function-local static shared by every SimTestClient and never reset between tests.
    static uint32_t& nextSerial() {
        static uint32_t serial = 1;
        return serial;
    }

    // True when bytes were appended. Bytes already available are taken without waiting, and bytes
    // that arrive even though waitForReadyRead reports failure are still taken.
    bool waitForBytes(const QDeadlineTimer& deadline) {
        if (socket_.bytesAvailable() == 0) {
            if (deadline.hasExpired()) return false;
            if (!socket_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
                if (socket_.bytesAvailable() == 0) return false;
            }
        }
        pending_.append(socket_.readAll());
        return true;
    }

    QTcpSocket socket_;
    QByteArray pending_;
};

// A 1005 push: category, kind and the nested body.
struct SimPush {
    uint8_t category = 0xff;
    uint8_t kind = 0xff;
    std::vector<uint8_t> nested;
};

// Accepts only an opened 1005 packet whose nested length equals exactly what follows the 6-byte
// header; a 26-byte body needs a length of 20.
inline std::optional<SimPush> simParsePush(const std::optional<SimPacketIn>& p) {
    if (!p || !p->opened || p->head.command != 1005) return std::nullopt;
    util_byteios r = p->reader();
    SimPush push;
    uint32_t length = 0;
    r.read_u8(push.category).read_u8(push.kind).read_u32(length);
    if (!r.ok || length != r.remaining()) return std::nullopt;
    push.nested.assign(r.read_ptr(), r.read_ptr() + length);
    return push;
}

// A settings list (u64, u16 count, entries u16 key, u16 4, u32 value) read to its end; nothing when
// it is malformed.
inline std::optional<std::vector<std::pair<uint16_t, uint32_t>>> simReadSettings(util_byteios& r) {
    uint64_t unused = 0;
    uint16_t count = 0;
    r.read_u64(unused).read_u16(count);
    std::vector<std::pair<uint16_t, uint32_t>> out;
    for (uint16_t i = 0; i < count && r.ok; ++i) {
        uint16_t key = 0, length = 0;
        uint32_t value = 0;
        r.read_u16(key).read_u16(length).read_u32(value);
        if (length != 4) return std::nullopt;
        out.emplace_back(key, value);
    }
    if (!r.ok || r.remaining() != 0) return std::nullopt;
    return out;
}

// Keys of the client's settings download.
inline std::vector<uint8_t> simDownloadKeys(uint64_t userId) {
    // The count written, 16, matches the 16 keys listed, the last of them 0, giving a 42-byte
    // body.
    return simBody([&](util_byteios& w) {
        w.write_u64(userId).write_u16(16);
        for (const int key :
             {2002, 2101, 2121, 2122, 2151, 2152, 2153, 2154, 2155, 2156, 2171, 2172, 2173, 2174, 2175, 0})
            w.write_u16(uint16_t(key));
    });
}
