// The simulator's request handlers over arbitrary command numbers and bodies, called the way a
// logged-in session calls them once its checks pass: an in-memory server (not listening) and one
// logged-in session of each kind whose replies go to a socket that is not connected.
//  [u8 kind (trade, market, quotation)][u16 command selector][body after the counter / user ID]
#include "core/SimLog.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "fuzz_sim.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

SimServer* gServer = nullptr;
SimAccount gAccount;
SimSession* gSessions[3] = {};
uint32_t gCounters[3] = {};
std::vector<uint16_t> gCommands[3];

const kv_key kKey = [] {
    kv_key k;
    k.fill(0x42);
    return k;
}();

// (Re)opens a session of the kind, as after its login.
void logIn(int kind) {
    if (!gSessions[kind]) gSessions[kind] = new SimSession(*gServer, new QTcpSocket, nullptr);
    SimSession& s = *gSessions[kind];
    gCounters[kind] = 0;
    if (kind == 0) {
        s.beginTradeSession(gAccount, 7, 0, SimDevice{}, kKey, kKey);
        s.setTradingUnlocked(true); // order handlers run past the trading-password gate
    }
    if (kind == 1) s.beginMarketSession({gAccount, 7, kKey}, 0, kKey);
    if (kind == 2) s.beginQuotationSession(gAccount, 0, kKey);
}

// A fresh in-memory server with the demo account and a logged-in session of each kind. Orders and
// trades placed by the inputs pile up in its store; rebuilding it now and then keeps memory flat.
void startServer() {
    for (SimSession*& s : gSessions) {
        delete s;
        s = nullptr;
    }
    delete gServer;
    SimConfig config;
    config.pushIntervalMs = 0;
    config.historyDays = 0;
    gServer = new SimServer(config);
    if (!gServer->start()) std::abort();
    const auto account = gServer->findAccount(config.demo.accountNumber);
    if (!account) std::abort();
    gAccount = *account;
    for (int kind = 0; kind < 3; ++kind)
        logIn(kind);
}

constexpr uint32_t kInputsPerServer = 20000;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Work queued by one input runs during the next, so only the leak check at exit applies.
    static std::vector<char*> args(*argv, *argv + *argc);
    static char flag[] = "-detect_leaks=0";
    args.push_back(flag);
    args.push_back(nullptr);
    *argc = int(args.size() - 1);
    *argv = args.data();
    new QCoreApplication(*argc, *argv); // lives as long as the process
    qInstallMessageHandler(quiet);      // writes to the unconnected socket warn every time
    simLogSetEnabled(false);
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        if (sim::trade::findTradeCommand(uint16_t(c))) gCommands[0].push_back(uint16_t(c));
        if (sim::market::findMarketCommand(uint16_t(c))) gCommands[1].push_back(uint16_t(c));
        if (sim::quote::findQuoteCommand(uint16_t(c))) gCommands[2].push_back(uint16_t(c));
    }
    for (const auto& commands : gCommands)
        if (commands.empty()) std::abort();
    startServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > (1u << 16)) return 0;
    static uint32_t inputs = 0;
    if (++inputs % kInputsPerServer == 0) startServer();
    const int kind = data[0] % 3;
    const std::vector<uint16_t>& known = gCommands[kind];
    const uint16_t raw = uint16_t(data[1] << 8 | data[2]);
    const uint16_t command = (data[1] & 0x80) ? uint16_t(raw & 0x7FFF) : known[raw % known.size()];
    SimSession& s = *gSessions[kind];
    if (!s.loggedIn()) logIn(kind);

    SimRequest request;
    request.head.command = command;
    request.head.serial = 1;
    const auto [counter, user] = fuzzsim::prefix(kind, command);
    std::vector<uint8_t> head(12);
    util_byteios w(head.data(), uint32_t(head.size()));
    if (counter) w.write_u32(++gCounters[kind]);
    if (user) w.write_u64(gAccount.userId);
    request.body.assign(head.begin(), head.begin() + w.wpos);
    request.body.insert(request.body.end(), data + 3, data + size);
    fuzzsim::handle(kind, s, request);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}
