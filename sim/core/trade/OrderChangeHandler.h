#pragma once
// 2212 change: sec, u64 user ID, u64 order ID, u64 quantity, u32 price. The new quantity counts the
// shares already filled; a cancelled order with nothing filled comes back to work. Answers u8 0,
// u64 0, u64 0, u16 0, or u8 255, u64 0, u64 0, u16 error code; then the pushes of a placing.

class SimSession;
struct SimRequest;

namespace sim::trade {

class OrderChangeHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
