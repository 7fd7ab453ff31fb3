/*
 * Changes the login or the trading password of the session's account; the request's command
 * decides which. Both changes are authorised by the digest of the current login password, checked
 * against the stored login hash. The new digest is stored and the account is read back. Every
 * session of the account then takes the new record, and the other sessions also get a push.
 */
#include "core/trade/PasswordChangeHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimPassword.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/trade/ErrorTable.h"
#include "core/trade/PushBuilder.h"

namespace sim::trade {

namespace {

// Success is flag byte 0 and u64 0. Any error sets the flag to 1 and appends the code as a single
// byte.
void answer(SimSession& session, const SimRequest& request, uint8_t errorCode) {
    SimBody body(16);
    body.w().write_u8(errorCode ? 1 : 0).write_u64(0);
    if (errorCode) body.w().write_u8(errorCode);
    session.reply(request, body.take());
}

bool readDigest(util_byteios& r, kv_key& digest) {
    uint16_t length = 0;
    r.read_u16(length);
    // The length prefix must equal the digest size exactly; any other length makes the whole
    // request malformed.
    if (!r.ok || length != digest.size()) return false;
    r.read(digest.data(), uint32_t(digest.size()));
    return r.ok;
}

} // namespace

void PasswordChangeHandler::handle(SimSession& session, const SimRequest& request) {
    const bool trading = request.command() == 1022;
    const char* what = trading ? "trading" : "login";
    util_byteios r = request.reader();
    r.read(4 + 8); // counter and user ID, checked by the session
    kv_key current{}, next{};
    if (!readDigest(r, current) || !readDigest(r, next)) {
        simLog("%s: malformed %s password change", qPrintable(session.peer()), what);
        // A malformed body gets the same error code as a wrong current password.
        answer(session, request, kErrorOldPasswordWrong);
        return;
    }
    SimServer& server = session.server();
    SimStore& store = server.store();
    const std::optional<SimAccount> account = store.account(session.userId());
    if (!account || !simVerifyDigest(account->loginHash, current)) {
        simLog("%s: %s password change refused: current password wrong", qPrintable(session.peer()), what);
        answer(session, request, kErrorOldPasswordWrong);
        return;
    }
    // Only a login change is refused when the new digest equals the stored one.
    if (!trading && next == account->loginDigest) {
        answer(session, request, kErrorNewPasswordSame);
        return;
    }
    const bool stored = trading ? store.setTradingPassword(account->userId, next)
                                : store.setLoginPassword(account->userId, next);
    // The account is read back so that sessions take what the store now holds, not the values from
    // the request.
    const std::optional<SimAccount> updated = store.account(account->userId);
    if (!stored || !updated) {
        answer(session, request, kErrorOldPasswordWrong);
        return;
    }
    simLog("%s: %s password of %s changed", qPrintable(session.peer()), what,
           qPrintable(account->accountNumber));
    session.setAccount(*updated);
    // Only this session's key record takes the new login digest.
    if (!trading) session.keys().md5 = updated->loginDigest;
    answer(session, request, 0);

    const std::vector<uint8_t> push =
        trading ? PushBuilder::tradingPasswordSet(1) : PushBuilder::passwordChanged();
    // The loop includes this session, which already has the record; it is left out only of the
    // push.
    for (SimSession* other : server.sessionsOf(account->userId)) {
        other->setAccount(*updated);
        if (other != &session) other->push(PushBuilder::kCommand, push);
    }
}

} // namespace sim::trade
