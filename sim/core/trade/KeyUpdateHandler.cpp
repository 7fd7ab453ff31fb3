/*
 * Hands the client two fresh random keys and then makes them the session's keys.
 */
#include "core/trade/KeyUpdateHandler.h"

#include "core/SimPacket.h"
#include "core/SimRandom.h"
#include "core/SimServer.h"
#include "core/SimSession.h"

namespace sim::trade {

void KeyUpdateHandler::handle(SimSession& session, const SimRequest& request) {
    const kv_key sessionKey = simRandomKey();
    const kv_key webKey = simRandomKey();
    SimBody body(64);
    body.w().write_u8(0).write(sessionKey.data(), 16).write(webKey.data(), 16);
    session.reply(request, body.take());
    // The swap comes after the reply so that the reply itself still goes out under the key being
    // replaced.
    session.replaceSessionKeys(sessionKey, webKey, session.server().config().oldKeyRepliesAfterKeyUpdate);
}

} // namespace sim::trade
