// Writes seed inputs for the fuzz targets: framed packets of every envelope under the fixed keys,
// and the simulator's real replies to a logged-in client's requests (recorded off a loopback socket)
// for the decoder, read path and handler targets.
//   fuzz_make_seeds DIR   writes DIR/<target>/*
#include "core/SimLog.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"
#include "core/trade/PushBuilder.h"
#include "fixtures/packets.h"
#include "fuzz_keys.h"
#include "fuzz_sim.h"
#include "protocol/kv_packer.h"
#include "protocol/srv_codec.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The leading mode byte picks how packet_decode and request_decode read the rest: 0 (even) as a
// byte stream, 1 (odd) as [u16 command][plain body]. A file that cannot be opened is skipped
// silently.
void save(const std::string& path, uint8_t mode, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputc(mode, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Writes the bytes as they are, for targets whose input format has no mode byte.
void saveRaw(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A request's parameters after the security counter and user ID, as the client writes them.
struct Ask {
    // Selects which of the three recording sessions handles the request, and the first byte of a
    // sim_handlers seed.
    int kind; // 0 trade, 1 market, 2 quotation
    uint16_t command;
    Bytes params;
};

// Writes integers big-endian, most significant byte first: u32(300000) appends 00 04 93 E0.
class Params {
public:
    Params& u8(uint8_t v) { return put(v, 1); }
    Params& u16(uint16_t v) { return put(v, 2); }
    Params& u32(uint32_t v) { return put(v, 4); }
    Params& u64(uint64_t v) { return put(v, 8); }
    // A string is one length byte followed by its characters: "00700" becomes 05 then five bytes.
    Params& str(const std::string& t) {
        u8(uint8_t(t.size()));
        b.insert(b.end(), t.begin(), t.end());
        return *this;
    }
    Bytes b;

private:
    Params& put(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
};

// current: the simulator's stock list version, so chunk requests get chunks.
std::vector<Ask> asks(const std::string& current) {
    const std::string zeroVersion(32, '0');
    Params check, chunk0, chunk1;
    check.b.assign(zeroVersion.begin(), zeroVersion.end());
    chunk0.b.assign(current.begin(), current.end());
    chunk1.b = chunk0.b;
    // The check request carries an all-'0' version and index 0xFFFFFFFF; the chunk requests carry
    // the current version with indices 0 and 1.
    check.u32(0xFFFFFFFF);
    chunk0.u32(0);
    chunk1.u32(1);
    return {
        {0, 2021, {}},
        {0, 2011, {}},
        {0, 2211, Params().u8(0).u8(0).str("00700").u64(100).u32(300000).b},
        {0, 2211, Params().u8(1).u8(2).str("00005").u64(400).u32(60000).b},
        {0, 2201, Params().u32(0).b},
        {0, 2101, Params().u32(0).b},
        {0, 2231, Params().u32(0).b},
        {0, 4021, Params().u64(0).u64(0).u8(0).u32(0).b},
        {0, 4022, Params().u64(0).u64(0).u8(1).u32(0).b},
        {0, 4041, Params().u64(0).u64(0).b},
        {0, 4042, Params().u64(0).b},
        {0, 4043, Params().u64(0).b},
        {0, 4302, Params().u8(0).u32(2).str("00700").str("00388").b},
        {0, 4301, {}},
        {0, 1101, Params().u16(1).u16(7).u16(4).u32(1).b},
        {0, 1102, Params().u16(1).u16(7).b},
        {1, 3021, check.b},
        {1, 3021, chunk0.b},
        {1, 3021, chunk1.b},
        {1, 3151, Params().u32(2).str("00700").u8(1).u8(1).u8(1).str("00005").u8(1).u8(0).u8(1).b},
        {1, 3171, {}},
        {2, 6138, Params().u32(0).u32(700).u32(0).b},
        {2, 6139, Params().u32(0).u32(700).u8(1).u32(0).u32(0).b},
        {2, 6139, Params().u32(0).u32(5).u8(4).u32(0).u32(0).b},
        {2, 6201, Params().u16(1).u32(0).u32(700).u64(1).u8(1).b},
    };
}

// The simulator's answers to asks(), taken off the wire: logged-in sessions under the fuzz keys
// write to a loopback socket whose other end is read here.
void recordReplies(const std::string& dir) {
    const kv_key_set keys = fuzz_keys();
    SimConfig config;
    config.pushIntervalMs = 0;
    config.historyDays = 5;
    SimServer server(config);
    // If the server, the demo account or the listener is missing, recording stops, but the framed
    // seeds main wrote already remain.
    if (!server.start()) return;
    const auto account = server.findAccount(config.demo.accountNumber);
    if (!account) return;
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0)) return;

    std::vector<QTcpSocket*> clients;
    std::vector<SimSession*> sessions;
    // Sessions and client sockets are pushed in kind order, so sessions[kind] and clients[kind]
    // below pick the right pair.
    for (int kind = 0; kind < 3; ++kind) {
        auto* client = new QTcpSocket(&listener);
        client->connectToHost(QHostAddress::LocalHost, listener.serverPort());
        if (!listener.waitForNewConnection(5000) || !client->waitForConnected(5000)) return;
        // The accepted server-side socket is handed to the session, and both are parented to the
        // listener, which frees them when it goes out of scope.
        auto* session = new SimSession(server, listener.nextPendingConnection(), &listener);
        if (kind == 0) {
            session->beginTradeSession(*account, 7, 0, SimDevice{}, keys.ses_key, keys.ses_key);
            session->setTradingUnlocked(true);
        }
        // Market and quotation sessions open with the fuzz market and info keys, matching what the
        // decoder targets install through fuzz_keys.
        if (kind == 1) session->beginMarketSession({*account, 7, keys.ses_key}, 0, keys.mkt_key);
        if (kind == 2) session->beginQuotationSession(*account, 0, keys.info_key);
        clients.push_back(client);
        sessions.push_back(session);
    }

    // Each kind keeps its own counter, pre-incremented, so its first counter is 1; serials start
    // at 101.
    uint32_t counters[3] = {};
    uint32_t serial = 100;
    int n = 0;
    Bytes stream;
    for (const Ask& a : asks(server.market().stockList().version())) {
        SimRequest r;
        r.head.command = a.command;
        r.head.serial = ++serial;
        Params head;
        // The counter and user ID are prepended only where the simulator's command table expects
        // them; the ask's own parameters follow.
        const auto [counter, user] = fuzzsim::prefix(a.kind, a.command);
        if (counter) head.u32(++counters[a.kind]);
        if (user) head.u64(account->userId);
        r.body = head.b;
        r.body.insert(r.body.end(), a.params.begin(), a.params.end());
        fuzzsim::handle(a.kind, *sessions[a.kind], r);
        // Runs queued events so the session's writes are processed before the socket is read.
        QCoreApplication::processEvents();

        // The top bit makes the fuzz library's pickCommand take the low 15 bits as the command
        // itself instead of choosing from its known list: 2211 (0x08A3) becomes 0x88 0xA3.
        Bytes selector = {uint8_t(0x80 | a.command >> 8), uint8_t(a.command)};
        // A handler seed is [kind][selector][params], without the counter and user ID the recorder
        // added.
        Bytes handlerSeed = {uint8_t(a.kind)};
        handlerSeed.insert(handlerSeed.end(), selector.begin(), selector.end());
        handlerSeed.insert(handlerSeed.end(), a.params.begin(), a.params.end());
        saveRaw(dir + "/sim_handlers/ask" + std::to_string(n), handlerSeed);

        // Everything the session wrote for this request: replies and pushes.
        QTcpSocket* client = clients[size_t(a.kind)];
        sessions[size_t(a.kind)]->findChild<QTcpSocket*>()->flush();
        QByteArray wire;
        // Keeps reading until 300 ms pass with nothing new, so pushes that follow a reply are
        // captured too.
        while (client->waitForReadyRead(300))
            wire += client->readAll();
        // All sessions' bytes are appended in request order, forming the read_path seed.
        stream.insert(stream.end(), wire.begin(), wire.end());
        kv_packer p;
        p.init(0, uint32_t(wire.size()));
        uint32_t off = 0;
        int part = 0;
        while (off < uint32_t(wire.size())) {
            // decode reports the bytes it consumed; zero or less means an incomplete or unreadable
            // packet, which ends splitting for this request.
            const int used = p.decode(reinterpret_cast<const uint8_t*>(wire.constData()) + off,
                                      uint32_t(wire.size()) - off);
            if (used <= 0) break;
            off += uint32_t(used);
            const uint16_t command = p.recv_head.command;
            Bytes seed = {uint8_t(0x80 | command >> 8), uint8_t(command)};
            // A decoder seed is the selector plus the opened body the packer's reader holds.
            seed.insert(seed.end(), p.reader.data, p.reader.data + p.reader.size);
            // Routing is by the received packet's command: 1005, 2005 and 3005 go to push_decode,
            // 5001 and up to quotation_decode, 3001–3999 to market_decode, and everything else to
            // trade_decode; a packet numbered 3021 is a market seed.
            const char* target = command == 1005 || command == 2005 || command == 3005 ? "push_decode"
                                 : command >= 5001                                     ? "quotation_decode"
                                 : command >= 3001 && command <= 3999                  ? "market_decode"
                                                                                       : "trade_decode";
            // Names are reply<request index>_<packet index within that request's output>.
            saveRaw(dir + "/" + target + "/reply" + std::to_string(n) + "_" + std::to_string(part++), seed);
        }
        ++n;
    }
    // Pushed notices of every kind the service decodes.
    using sim::trade::PushBuilder;
    // These bodies come from the push builder rather than the wire; each is saved once under 1005
    // and once under 3005.
    const Bytes pushes[] = {PushBuilder::forcedLogout(),    PushBuilder::marketState(2),
                            PushBuilder::passwordChanged(), PushBuilder::tradingPasswordSet(1),
                            PushBuilder::userState(3),      PushBuilder::tipsCount({{1, 2}, {3, 4}})};
    int k = 0;
    for (const Bytes& body : pushes) {
        for (const uint16_t command : {uint16_t(1005), uint16_t(3005)}) {
            Bytes seed = {uint8_t(0x80 | command >> 8), uint8_t(command)};
            seed.insert(seed.end(), body.begin(), body.end());
            saveRaw(dir + "/push_decode/push" + std::to_string(k++), seed);
        }
    }
    // The read path: the whole recorded stream, at once and in pieces.
    Bytes whole = {0};
    whole.insert(whole.end(), stream.begin(), stream.end());
    saveRaw(dir + "/read_path/stream", whole);
    // Three pieces of 0x0011 = 17, 0x0028 = 40 and 0x0103 = 259 bytes, then the rest of the
    // stream.
    Bytes pieces = {3, 0, 17, 0, 40, 1, 3};
    pieces.insert(pieces.end(), stream.begin(), stream.end());
    saveRaw(dir + "/read_path/pieces", pieces);
    std::fprintf(stderr, "recorded %d requests, %zu reply bytes\n", n, stream.size());
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output folder, is required; otherwise it exits 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    ::mkdir(dir.c_str(), 0755);
    for (const char* target : {"packet_decode", "request_decode", "trade_decode", "market_decode",
                               "quotation_decode", "push_decode", "read_path", "sim_handlers"})
        ::mkdir((dir + "/" + target).c_str(), 0755);
    kv_client_keys() = fuzz_keys();
    srv_codec server;
    server.keys = fuzz_keys();

    const std::vector<uint8_t> login = {4,   'd', 'e', 'm', 'o', 0,    0,   0,   0,   'a',
                                        'a', ':', 'b', 'b', ':', 'c',  'c', ':', 'd', 'd',
                                        ':', 'e', 'e', ':', 'f', 0x61, 0,   0,   0,   0};
    const std::vector<uint8_t> market = {0, 0, 0, 0, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0,
                                         0, 7, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 42};
    const std::vector<uint8_t> sec = {0, 0, 3, 0xE9};
    const std::pair<uint16_t, std::vector<uint8_t>> samples[] = {
        {1001, login},     {5011, login},  {3001, market},
        {1003, sec},       {3004, sec},    {2211, std::vector<uint8_t>(120, 0x33)},
        {3151, {0, 1, 2}}, {6201, {9, 9}}, {2301, {}},
    };
    std::vector<uint8_t> stream;
    int i = 0;
    for (const auto& [command, body] : samples) {
        std::vector<uint8_t> reply;
        std::vector<uint8_t> replyBody = body;
        // The 1001 and 5011 replies are encoded with a fixed five-byte body, while their request
        // and plain seeds keep the sample body.
        if (command == 1001 || command == 5011) replyBody = {0, 1, 2, 3, 4};
        server.encode_reply(command, 1, replyBody.data(), uint32_t(replyBody.size()), reply);
        stream.insert(stream.end(), reply.begin(), reply.end());
        // Each sample yields four files: a framed reply and a framed request (mode 0), plus [u16
        // command][body] unframed for both targets (mode 1).
        save(dir + "/packet_decode/reply" + std::to_string(i), 0, reply);
        save(dir + "/request_decode/request" + std::to_string(i), 0, kv_test_request(command, body));
        std::vector<uint8_t> framed = {uint8_t(command >> 8), uint8_t(command)};
        framed.insert(framed.end(), body.begin(), body.end());
        save(dir + "/packet_decode/plain" + std::to_string(i), 1, framed);
        save(dir + "/request_decode/plain" + std::to_string(i), 1, framed);
        ++i;
    }
    // All framed replies concatenated, to exercise cutting several packets from one stream.
    save(dir + "/packet_decode/stream", 0, stream);

    // The application object is created only now, because the socket-based recording below needs
    // it, while the framed seeds above do not.
    QCoreApplication app(argc, argv);
    simLogSetEnabled(false);
    recordReplies(dir);
    return 0;
}
