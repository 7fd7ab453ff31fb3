/*
 * Handles the quotation login. A well-formed request from a known candidate account ends any
 * earlier session and starts a quotation session with a fresh random key and security counter. The
 * reply carries these along with the configured intervals. Every refusal goes through refuseWith,
 * which answers 255 with the wrong-password text in the request's language and then closes the
 * connection.
 */
#include "core/quote/QuoteLoginHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimRandom.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/trade/ErrorTable.h"

namespace sim::quote {

namespace {

void refuseWith(SimSession& session, const SimRequest& request) {
    // The session is ended before the reply is built, and closing waits until the reply is
    // written, so the client still receives the refusal.
    session.endSession();
    SimBody body(1024);
    body.w().write_u8(255).write_str16(
        sim::trade::ErrorTable::text(sim::trade::kErrorWrongPassword, request.head.language));
    session.reply(request, body.take());
    session.closeAfterWrites();
}

} // namespace

void QuoteLoginHandler::refuse(SimSession& session, const SimRequest& request) {
    if (session.loginCandidate())
        simLog("%s: quotation login to %s refused: wrong password", qPrintable(session.peer()),
               qPrintable(session.loginCandidate()->accountNumber));
    else
        simLog("%s: quotation login refused: unknown account", qPrintable(session.peer()));
    refuseWith(session, request);
}

void QuoteLoginHandler::handle(SimSession& session, const SimRequest& request) {
    const std::optional<SimAccount> account = session.loginCandidate();
    util_byteios r = request.reader();
    std::string name;
    uint8_t device[16];
    uint8_t clientKind = 0;
    // The name, the four skipped bytes, the device text and the client kind are read only to check
    // the request is complete; none of them is used afterwards.
    r.read_str8(name).read(4).read(device, sizeof device).read_u8(clientKind);
    if (!account || !r.ok) {
        simLog("%s: malformed quotation login refused", qPrintable(session.peer()));
        refuseWith(session, request);
        return;
    }
    const SimConfig& config = session.server().config();
    const kv_key key = simRandomKey();
    // The spare key is sent as the 16 random bytes and is not kept.
    const kv_key spare = simRandomKey();
    const uint32_t securityCounter = simRandomU32();
    session.endSession();
    session.beginQuotationSession(*account, securityCounter, key);
    SimBody body(128);
    util_byteios& w = body.w();
    w.write_u8(0).write_u64(0).write_u8(0).write_str8("").write_u64(0);
    w.write(key.data(), 16).write(spare.data(), 16);
    w.write_u16(config.keyUpdateInterval).write_u16(config.keepAliveInterval).write_u32(securityCounter);
    w.write_u64(0).write_u8(0).write_str8("").write_u16(0);
    session.reply(request, body.take());
    simLog("%s: quotation connection of %s", qPrintable(session.peer()), qPrintable(account->accountNumber));
}

} // namespace sim::quote
