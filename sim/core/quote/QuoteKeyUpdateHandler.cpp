/*
 * Sends a fresh random quotation key in the reply and only then installs it, so the client can
 * still open that reply.
 */
#include "core/quote/QuoteKeyUpdateHandler.h"

#include "core/SimPacket.h"
#include "core/SimRandom.h"
#include "core/SimSession.h"

namespace sim::quote {

void QuoteKeyUpdateHandler::handle(SimSession& session, const SimRequest& request) {
    const kv_key key = simRandomKey();
    SimBody body(32);
    body.w().write_u8(0).write(key.data(), 16);
    session.reply(request, body.take()); // sealed now, under the old key
    session.replaceQuotationKey(key);
}

} // namespace sim::quote
