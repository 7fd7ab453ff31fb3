/*
 * Handles the market login (3001), which ties a market connection to a live trade session offered
 * by marketLoginCandidate. The request must name the candidate's user twice. On success a fresh
 * random market key and security counter are stored in the session and sent together with the
 * configured intervals. Every refusal replies under some key and then closes the connection.
 */
#include "core/market/MarketLoginHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimRandom.h"
#include "core/SimServer.h"
#include "core/SimSession.h"

namespace sim::market {

namespace {

// The reply is a u8 result followed by a u16 reason. closeAfterWrites lets it reach the client
// before the connection closes.
void answerAndClose(SimSession& session, const SimRequest& request, uint8_t result, uint16_t reason) {
    SimBody body(8);
    body.w().write_u8(result).write_u16(reason);
    session.reply(request, body.take());
    session.closeAfterWrites();
}

} // namespace

void MarketLoginHandler::refuse(SimSession& session, const SimRequest& request) {
    const auto& candidate = session.marketLoginCandidate();
    if (candidate)
        simLog("%s: market login to session of %s refused: not sealed with its key",
               qPrintable(session.peer()), qPrintable(candidate->account.accountNumber));
    else
        simLog("%s: market login refused: no such live trade session", qPrintable(session.peer()));
    session.endSession();
    // No key of this client is known. Under the all-zero key, a client whose previous session key was
    // never set still reads the refusal; any other drops it and sees the connection close.
    session.useTradeSessionKey(kv_key{});
    answerAndClose(session, request, 255, 0);
}

void MarketLoginHandler::handle(SimSession& session, const SimRequest& request) {
    const std::optional<SimSession::TradeSessionRef> trade = session.marketLoginCandidate();
    util_byteios r = request.reader();
    uint64_t user = 0, sessionId = 0, userAgain = 0;
    // Layout: u64 user, u64 session id, 4 skipped bytes, then the u64 user again.
    r.read_u64(user).read_u64(sessionId).read(4).read_u64(userAgain);
    session.endSession(); // a new login replaces whatever this connection had
    // A short body leaves r.ok false, so a truncated request is refused like one with mismatching
    // ids.
    if (!trade || !r.ok || user != userAgain || user != trade->account.userId) {
        simLog("%s: malformed market login refused", qPrintable(session.peer()));
        // When there is a candidate, its trade session key seals the refusal so that client can
        // read it; otherwise the all-zero key is used, as in refuse().
        session.useTradeSessionKey(trade ? trade->sessionKey : kv_key{});
        answerAndClose(session, request, 255, 0);
        return;
    }
    const SimConfig& config = session.server().config();
    // A nonzero configured refusal turns even a well-formed login into result 3 with that reason.
    if (config.marketLoginRefusal != 0) {
        simLog("%s: market login of %s refused with reason %u", qPrintable(session.peer()),
               qPrintable(trade->account.accountNumber), config.marketLoginRefusal);
        session.useTradeSessionKey(trade->sessionKey);
        answerAndClose(session, request, 3, config.marketLoginRefusal);
        return;
    }
    // Each successful login gets a new key and a new counter.
    const kv_key marketKey = simRandomKey();
    const uint32_t securityCounter = simRandomU32();
    session.beginMarketSession(*trade, securityCounter, marketKey);
    SimBody body(32);
    // The body is 25 bytes: u8 0, the 16-byte key, the u16 key-update interval, the u16 keep-alive
    // interval and the u32 counter.
    body.w().write_u8(0).write(marketKey.data(), 16);
    body.w()
        .write_u16(config.keyUpdateInterval)
        .write_u16(config.keepAliveInterval)
        .write_u32(securityCounter);
    session.reply(request, body.take());
    simLog("%s: market connection of %s", qPrintable(session.peer()),
           qPrintable(trade->account.accountNumber));
}

} // namespace sim::market
