#pragma once
// 3004 market key update: sec → u8 0, new 16-byte market key. The reply goes out under the key it
// replaces (the client learns the new one from it); the replaced key keeps opening requests that
// were already on their way.

class SimSession;
struct SimRequest;

namespace sim::market {

class MarketKeyUpdateHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::market
