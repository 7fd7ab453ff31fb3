#pragma once
// The checks an order passes before it reaches the market: a listed stock, whole board lots, a
// price within range on a valid step of the stock's table, buying power for a buy (cash less what
// working buys hold, plus the credit line of a margin account) and free shares for a sell.

#include "core/trade/BrokerStore.h"

#include <cstdint>

class SimServer;

namespace sim::trade {

class OrderRules {
public:
    // 0 when the order may go to the market, else the error code. `replacing` is the order a change
    // replaces: what it holds back is free for the new figures.
    static uint16_t check(SimServer& server, const BrokerOrder& order,
                          const BrokerOrder* replacing = nullptr);
};

} // namespace sim::trade
