#pragma once
// Matches the account's orders against the simulated market. An order that reaches the book when
// it arrives (or is changed or activated) takes the opposite levels it crosses, level by level at
// their prices, as far as their quantities go; what is left rests. At each later tick a resting
// order fills whole at its own price once the market trades through it (a buy when the last price
// falls below it or the best ask comes down to it; a sell the other way). An auction order fills
// whole at the last price when its limit allows. Nothing fills outside continuous trading.

#include "core/trade/BrokerStore.h"

#include <vector>

class SimServer;

namespace sim::trade {

class OrderMatcher {
public:
    // Fills what the market allows now; the trades made. The order is updated in place.
    static std::vector<BrokerTrade> matchNow(SimServer& server, BrokerOrder& order);
    // After a market tick: fills resting orders and pushes the changes to their accounts.
    static void onTick(SimServer& server);
};

} // namespace sim::trade
