/*
 * A fixed table maps each command of a logged-in market connection to its handler, found by a
 * linear search on the number.
 */
#include "core/market/MarketDispatch.h"

#include "core/market/MarketKeepAliveHandler.h"
#include "core/market/MarketKeyUpdateHandler.h"
#include "core/market/PriceSubscriptionHandler.h"
#include "core/market/StatusSubscriptionHandler.h"
#include "core/market/StockListHandler.h"

namespace sim::market {

namespace {

// A new command needs only a row here. The first row that matches wins, so a repeated number would
// hide the rows after it.
constexpr SimCommand kCommands[] = {
    {3003, "keep-alive", true, &MarketKeepAliveHandler::handle},
    {3004, "key update", true, &MarketKeyUpdateHandler::handle},
    {3021, "stock list", false, &StockListHandler::handle},
    {3151, "price subscription", false, &PriceSubscriptionHandler::handle},
    {3171, "status subscription", false, &StatusSubscriptionHandler::handle},
};

} // namespace

// The pointer refers to the static table, so it stays valid for the whole program; unknown
// commands give nullptr.
const SimCommand* findMarketCommand(uint16_t command) {
    for (const SimCommand& c : kCommands)
        if (c.command == command) return &c;
    return nullptr;
}

} // namespace sim::market
