#pragma once
// 3171 market-status subscription: u8 1 (0 ends it) → u8 0. A subscribing connection gets the
// current state at once and then every change of the market state as a 3005 push: u8 category 0,
// u8 kind 2, u32 length 1, u8 state (MarketClock.h).

class SimSession;
struct SimRequest;

namespace sim::market {

class StatusSubscriptionHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::market
