/*
 * Answers a market keep-alive with a single zero byte.
 */
#include "core/market/MarketKeepAliveHandler.h"

#include "core/SimSession.h"

namespace sim::market {

void MarketKeepAliveHandler::handle(SimSession& session, const SimRequest& request) {
    session.reply(request, {0});
}

} // namespace sim::market
