#pragma once
// 2006 trading password: sec, u64 user ID, then u8 1, u16 16, MD5 of the trading password; or u8 0,
// which locks the connection again. Answers u8 0, u64 0 when accepted (or locked), else u8 255,
// u64 0, u16 error code. Order commands on a connection wait for an accepted password.

class SimSession;
struct SimRequest;

namespace sim::trade {

class OrderPasswordHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
