#pragma once
// 3003 market keep-alive: sec → u8 0.

class SimSession;
struct SimRequest;

namespace sim::market {

class MarketKeepAliveHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::market
