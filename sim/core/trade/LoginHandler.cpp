/*
 * Handles a trade login. It reads the login fields, ends whatever session the connection had, and
 * answers with a redirect, busy or upgrade result when the configuration asks for one. Otherwise
 * it starts a trade session with fresh random keys, a security counter and a session ID, and sends
 * the numbered success fields. The error table goes along only when the client's version differs.
 * Then other sessions of the same account on a different device get a forced-logout push and are
 * closed. refuse() covers envelopes that never opened.
 */
#include "core/trade/LoginHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimRandom.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/trade/ErrorTable.h"
#include "core/trade/PushBuilder.h"

#include <QDateTime>

namespace sim::trade {

namespace {

// Filled by parse in wire order.
struct LoginRequest {
    std::string name;
    SimDevice device{};
    uint8_t clientKind = 0;
    uint32_t errorTableVersion = 0;
};

// Reads the name, skips 4 bytes, and reads the fixed-size device text, client kind and error table
// version. False when any read ran past the end, in which case out may be partly filled.
bool parse(const SimRequest& request, LoginRequest& out) {
    util_byteios r = request.reader();
    r.read_str8(out.name).read(4).read(out.device.data(), uint32_t(out.device.size()));
    r.read_u8(out.clientKind).read_u32(out.errorTableVersion);
    return r.ok;
}

// Result 255 followed by the error text in the request's language.
void refuseWith(SimSession& session, const SimRequest& request, uint16_t code) {
    const std::string message = ErrorTable::text(code, request.head.language);
    SimBody body(1024);
    body.w().write_u8(255).write_str16(message);
    session.reply(request, body.take());
}

// Log text only: it stops at the first zero byte and turns anything outside printable ASCII into
// '?'. For example, bytes 'A','B',0x01,0 give "AB?".
std::string deviceText(const SimDevice& device) {
    std::string text;
    for (const uint8_t c : device) {
        if (c == 0) break;
        text.push_back(c >= 0x20 && c < 0x7f ? char(c) : '?');
    }
    return text;
}

std::vector<uint8_t> successBody(SimSession& session, const LoginRequest& login, uint32_t securityCounter,
                                 const kv_key& sessionKey, const kv_key& webKey) {
    SimServer& server = session.server();
    const SimConfig& config = server.config();
    const SimAccount& account = session.account();
    const std::string host = server.address().toStdString();
    const uint16_t port = server.port();

    std::vector<uint8_t> table;
    uint32_t tableSize = 0;
    // With matching versions the table stays empty, so fields 20 and 21 are both zero and no table
    // bytes follow.
    if (login.errorTableVersion != config.errorTableVersion) {
        table = ErrorTable::compressed(config.errorTableVersion, &tableSize);
        // An empty result from compressed also zeroes the reported size, so the two size fields
        // never disagree.
        if (table.empty()) tableSize = 0;
    }

    // Capacity covers the table plus room for the fixed fields.
    SimBody body(uint32_t(table.size()) + 2048);
    util_byteios& w = body.w();
    w.write_u8(0);
    w.write_u64(account.userId);                               // 1
    w.write_u32(account.accountType);                          // 2
    w.write_u32(account.serviceType);                          // 3
    w.write_str8(account.identifier.toStdString());            // 4
    w.write_u8(account.userState);                             // 5
    w.write_u8(account.hasTradingPassword() ? 1 : 0);          // 6
    w.write_str8(account.name.toStdString());                  // 7
    w.write_u64(session.sessionId());                          // 8
    w.write(sessionKey.data(), 16);                            // 9
    w.write(webKey.data(), 16);                                // 10
    w.write_str8(config.webLinkPrefix.toStdString());          // 11
    w.write_u16(config.keyUpdateInterval);                     // 12
    w.write_u16(config.keepAliveInterval);                     // 13
    w.write_u32(securityCounter);                              // 14
    w.write_u64(uint64_t(QDateTime::currentSecsSinceEpoch())); // 15
    w.write_u8(config.upgradeFlag);                            // 16
    // The same host and port are written three times.
    for (int i = 0; i < 3; ++i)                                // 17-19: trade, market, quotation
        w.write_str8(host).write_u16(port);
    w.write_u32(uint32_t(table.size())).write_u32(tableSize);          // 20, 21
    if (!table.empty()) w.write(table.data(), uint32_t(table.size())); // 22
    w.write_u32(0);                                                    // 23: empty trailer
    return body.take();
}

} // namespace

void LoginHandler::refuse(SimSession& session, const SimRequest& request) {
    if (session.loginCandidate())
        simLog("%s: login to %s refused: wrong password", qPrintable(session.peer()),
               qPrintable(session.loginCandidate()->accountNumber));
    else
        simLog("%s: login refused: unknown account", qPrintable(session.peer()));
    // The session ends before the refusal goes out, so the connection keeps no session after a
    // failed login.
    session.endSession();
    refuseWith(session, request, kErrorWrongPassword);
}

void LoginHandler::handle(SimSession& session, const SimRequest& request) {
    LoginRequest login;
    const std::optional<SimAccount> account = session.loginCandidate();
    // Either no account matched the name or the request was too short.
    if (!account || !parse(request, login)) {
        simLog("%s: malformed login refused", qPrintable(session.peer()));
        session.endSession();
        refuseWith(session, request, kErrorWrongPassword);
        return;
    }
    SimServer& server = session.server();
    const SimConfig& config = server.config();
    // Done before the redirect, busy and upgrade checks, so those answers also leave the
    // connection without a session.
    session.endSession(); // a new login replaces whatever this connection had

    if (!config.redirectHost.isEmpty()) {
        simLog("%s: login to %s redirected to %s:%u", qPrintable(session.peer()),
               qPrintable(account->accountNumber), qPrintable(config.redirectHost), config.redirectPort);
        SimBody body(512);
        body.w().write_u8(1).write_str8(config.redirectHost.toStdString()).write_u16(config.redirectPort);
        session.reply(request, body.take());
        return;
    }
    if (config.busy) {
        simLog("%s: login to %s answered busy", qPrintable(session.peer()),
               qPrintable(account->accountNumber));
        SimBody body(8);
        // Result 2 with a fixed 30-second wait.
        body.w().write_u8(2).write_u16(30);
        session.reply(request, body.take());
        return;
    }
    if (config.upgradeRequired) {
        simLog("%s: login to %s answered upgrade required", qPrintable(session.peer()),
               qPrintable(account->accountNumber));
        session.reply(request, {3});
        return;
    }

    const kv_key sessionKey = simRandomKey();
    const kv_key webKey = simRandomKey();
    const uint32_t securityCounter = simRandomU32();
    // The session must exist before successBody runs, because that function reads the new session
    // ID and account from the session.
    session.beginTradeSession(*account, simRandomU64(), securityCounter, login.device, sessionKey, webKey);
    session.reply(request, successBody(session, login, securityCounter, sessionKey, webKey));
    simLog("%s: %s logged in from device \"%s\"", qPrintable(session.peer()),
           qPrintable(account->accountNumber), deviceText(login.device).c_str());

    // One device at a time: sessions of this account on another device are logged out.
    for (SimSession* other : server.sessionsOf(account->userId)) {
        // The connection just logged in is skipped. Sessions on the same device are kept too, so
        // only another device is logged out.
        if (other == &session || other->device() == login.device) continue;
        simLog("%s: logged out, %s logged in from another device", qPrintable(other->peer()),
               qPrintable(account->accountNumber));
        other->push(PushBuilder::kCommand, PushBuilder::forcedLogout());
        other->endSession();
        // Closing after pending writes lets the forced-logout push reach that client first.
        other->closeAfterWrites();
    }
}

} // namespace sim::trade
