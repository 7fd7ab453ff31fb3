#include "core/market/StatusSubscriptionHandler.h"

#include "core/SimPacket.h"
#include "core/SimSession.h"

namespace sim::market {

void StatusSubscriptionHandler::handle(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    uint8_t subscribe = 1;
    r.read_u8(subscribe);
    session.marketSubscriptions().status = subscribe != 0;
    session.reply(request, {0});
}

} // namespace sim::market
