#pragma once
// 1003 keep-alive: sec → u8 0, u64 server time (seconds since 1970).

class SimSession;
struct SimRequest;

namespace sim::trade {

class KeepAliveHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
