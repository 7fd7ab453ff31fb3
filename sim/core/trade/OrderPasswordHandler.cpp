/*
 * Unlocks or relocks order commands on the connection. A zero flag locks it. Otherwise a 16-byte
 * digest is checked against the trading password hash, or against the login hash when the account
 * has no trading password. Every outcome sets the lock state.
 */
#include "core/trade/OrderPasswordHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimPassword.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/trade/ErrorTable.h"

namespace sim::trade {

namespace {

// Error answers add the u16 code after the zero u64; success answers stop there.
void answer(SimSession& session, const SimRequest& request, uint16_t errorCode) {
    SimBody body(16);
    body.w().write_u8(errorCode ? 255 : 0).write_u64(0);
    if (errorCode) body.w().write_u16(errorCode);
    session.reply(request, body.take());
}

} // namespace

void OrderPasswordHandler::handle(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    r.read(4 + 8); // counter and user ID, checked by the session
    uint8_t present = 0;
    r.read_u8(present);
    // A flag that could not be read falls through to the password path and ends refused.
    if (r.ok && present == 0) {
        session.setTradingUnlocked(false);
        answer(session, request, 0);
        return;
    }
    uint16_t length = 0;
    kv_key digest{};
    r.read_u16(length);
    // The digest is read only when the stated length is exactly 16; any other length is refused.
    if (r.ok && length == digest.size()) r.read(digest.data(), uint32_t(digest.size()));
    const std::optional<SimAccount> account = session.server().store().account(session.userId());
    // An account without a trading password trades with its login password.
    const bool accepted =
        r.ok && length == digest.size() && account &&
        simVerifyDigest(account->hasTradingPassword() ? account->tradingHash : account->loginHash, digest);
    // A refused attempt also locks the connection, even one that was unlocked before.
    session.setTradingUnlocked(accepted);
    if (!accepted) simLog("%s: trading password refused", qPrintable(session.peer()));
    answer(session, request, accepted ? 0 : kErrorTradingPasswordWrong);
}

} // namespace sim::trade
