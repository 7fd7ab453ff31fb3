#include "core/market/StatusSubscriptionHandler.h"

#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/market/MarketFeed.h"
#include "core/trade/PushBuilder.h"

namespace sim::market {

void StatusSubscriptionHandler::handle(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    uint8_t subscribe = 1;
    r.read_u8(subscribe);
    session.marketSubscriptions().status = subscribe != 0;
    session.reply(request, {0});
    // The current state right away, so a terminal that just logged in can name the session without
    // waiting for the next change (which may be hours away).
    if (subscribe != 0)
        session.push(MarketFeed::kStatePushCommand,
                     sim::trade::PushBuilder::marketState(session.server().market().state()));
}

} // namespace sim::market
