#pragma once
// Shared set-up of the fuzz targets that run the library: one QCoreApplication, private settings
// folders, servers that can never be reached (loopback, port 0), a logged-in user and a stock
// list, and connections whose requests are dropped instead of sent.

#include "fuzz_keys.h"
#include "model/KLStock.h"
#include "model/KLStockList.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "protocol/kv_packer.h"
#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "support/KLDeployment.h"
#include "support/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fuzzlib {

// The codes the fuzz stock list holds; seeds name them.
inline const std::vector<std::string>& listedCodes() {
    static const std::vector<std::string> codes = {"00005", "00388", "00700", "02800", "08001", "10001"};
    return codes;
}

inline KLStockListRef stockList() {
    static const KLStockListRef list = [] {
        auto l = std::make_shared<KLStockList>();
        l->spreads.insert(QStringLiteral("1"), KLSpreadTable{{0, 1}, {250, 5}, {500, 10}, {10000, 20}});
        l->spreads.insert(QStringLiteral("3"), KLSpreadTable{{0, 1}});
        int i = 0;
        for (const std::string& c : listedCodes()) {
            auto s = std::make_shared<KLStock>();
            const QString code = QString::fromStdString(c);
            s->setCode(code);
            s->setName(QStringLiteral("name ") + code);
            s->setEnglishName(QStringLiteral("NAME ") + code);
            s->setUnit(uint32_t(100 * (i + 1)));
            s->setSpreadKey(i % 2 ? QStringLiteral("3") : QStringLiteral("1"));
            s->setPrice(1000 * (i + 1));
            l->stocks.insert(code, s);
            ++i;
        }
        return KLStockListRef(l);
    }();
    return list;
}

// A fresh logged-in user for every input: orders, trades and positions pushed by earlier inputs would
// otherwise pile up and slow every later one.
inline KLUserRef freshUser() {
    auto u = std::make_shared<KLUser>();
    u->setUserID(80000001);
    return u;
}

// Puts a fresh user, the stock list and the fixed keys in place, so every input starts from the
// same state. Call on the service queue.
inline void restoreState() {
    KLDataCenter* center = KLDataCenter::defaultCenter();
    center->setUser(freshUser());
    if (center->stockList() != stockList()) center->setStockList(stockList());
    kv_client_keys() = fuzz_keys();
}

// The per-input leak check assumes an input frees what it allocates; here work queued by one input
// runs during the next, so the check would fire a full heap scan on nearly every input. Leaks are
// still reported when the process ends.
inline void disablePerInputLeakCheck(int* argc, char*** argv) {
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    static char flag[] = "-detect_leaks=0";
    args.push_back(flag);
    args.push_back(nullptr);
    *argc = int(args.size() - 1);
    *argv = args.data();
}

// Once per process, from LLVMFuzzerInitialize.
inline void initialize(int* argc, char*** argv) {
    disablePerInputLeakCheck(argc, argv);
    char pattern[] = "/tmp/kavo-fuzz-XXXXXX";
    const char* root = ::mkdtemp(pattern);
    if (!root) std::abort();
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string dir = std::string(root) + "/" + var;
        QDir().mkpath(QString::fromStdString(dir));
        ::setenv(var, dir.c_str(), 1);
    }
    new QCoreApplication(*argc, *argv); // lives as long as the process
    // Fuzzed input makes the library warn on nearly every packet; the output would only slow it.
    Logger::shared().removeAllLoggers();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication::setApplicationName(QStringLiteral("kavo-fuzz"));
    QCoreApplication::setOrganizationName(QStringLiteral("KavoFuzz"));
    // Port 0 makes every connection attempt fail before it starts: nothing leaves the process.
    KLDeployment& d = KLDeployment::shared();
    d.setProductionHost(QStringLiteral("127.0.0.1"));
    d.setTestHost(QStringLiteral("127.0.0.1"));
    d.setPort(0);
    d.setLogServer(QStringLiteral("127.0.0.1"));
    d.setLogPort(0);
    d.setQuotationEnabled(false);
    KLTradeService* service = KLTradeService::tradeService();
    service->queue()->sync([] { restoreState(); });
    KLDataCenter::defaultCenter()->setIsLogined(true);
}

// Runs what the decoders queued to the main thread.
inline void drainMain() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A connection whose requests are dropped: decoders that answer or re-request send nothing.
template <class Connection>
class Quiet : public Connection {
public:
    using Connection::Connection;

protected:
    void sendPacket(const QByteArray&, long) override {}
};

// A received packet as the read path hands it over: command, serial and opened body.
struct Packet {
    kv_packer packer;
    Packet(uint16_t command, const uint8_t* body, uint32_t size, uint32_t serial = 0) {
        packer.init(0, size + 1);
        if (size) std::memcpy(packer.recv_buf, body, size);
        packer.reader.reset(packer.recv_buf, size);
        packer.recv_head.command = command;
        packer.recv_head.serial = serial;
    }
};

// A login reply's redirect names a host to connect to; point it nowhere (port 0) so a fuzzed
// input never reaches the network. Body: result u8 (1 = redirect), host (u8 count + bytes), port.
inline void disarmRedirect(std::vector<uint8_t>& body) {
    if (body.size() < 2 || body[0] != 1) return;
    const size_t port = 2 + size_t(body[1]);
    for (size_t i = port; i < port + 2 && i < body.size(); ++i)
        body[i] = 0;
}

// Command number from the first two bytes: mostly one of the given commands, sometimes any.
inline uint16_t pickCommand(const uint8_t* data, const std::vector<uint16_t>& known) {
    const uint16_t raw = uint16_t(data[0] << 8 | data[1]);
    if (data[0] & 0x80) return uint16_t(raw & 0x7FFF);
    return known[raw % known.size()];
}

class NullDelegate : public AsyncSocketDelegate {
public:
    void socketDidConnectToHost(AsyncSocket*, const QString&, uint16_t) override {}
    void socketDidDisconnect(AsyncSocket*, const QString&) override {}
    void socketDidReadData(AsyncSocket*, const QByteArray&, long) override {}
};

// One quiet connection of the given kind on the service queue, made once and kept.
template <class Connection>
Quiet<Connection>* connection() {
    static NullDelegate delegate;
    static Quiet<Connection>* c = [] {
        KLQueue* queue = KLTradeService::tradeService()->queue();
        Quiet<Connection>* made = nullptr;
        queue->sync([&] { made = new Quiet<Connection>(&delegate, queue); });
        return made;
    }();
    return c;
}

// Input: [u16 command selector][body]. Decodes on the service queue, then runs what the decoder
// queued to the main thread.
template <class Decode>
void decodeInput(const uint8_t* data, size_t size, const std::vector<uint16_t>& known, Decode decode) {
    if (size < 2 || size > (1u << 20)) return;
    const uint16_t command = pickCommand(data, known);
    std::vector<uint8_t> body(data + 2, data + size);
    if (command == 1001 || command == 3001 || command == 5011) disarmRedirect(body);
    Packet packet(command, body.data(), uint32_t(body.size()));
    KLTradeService::tradeService()->queue()->sync([&] {
        restoreState();
        decode(&packet.packer);
    });
    drainMain();
}

} // namespace fuzzlib
