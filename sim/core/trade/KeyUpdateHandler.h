#pragma once
// 1004 key update: sec → u8 0, 16-byte session key, 16-byte web session key. The reply still goes
// out under the key it replaces (the client learns the new one from it); the replaced key keeps
// opening requests that were already on their way.

class SimSession;
struct SimRequest;

namespace sim::trade {

class KeyUpdateHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
