#pragma once
// 2213 setting actions: sec, u64 user ID, u64 order ID, u8 action, u8 all. Actions: 0 cancel,
// 1 deactivate, 2 activate, 3 delete. With `all` set (order ID 0) the action applies to each of
// today's orders it fits and is answered with success even when none fits. Answers u8 0, u64 0,
// u64 0, u16 0, or u8 255, u64 0, u64 0, u16 error code; the changed orders are then pushed (2202)
// with the account record (2022).

#include <cstdint>

class SimSession;
struct SimRequest;

namespace sim::trade {

class OrderSettingHandler {
public:
    enum Action : uint8_t { kCancel = 0, kDeactivate = 1, kActivate = 2, kDelete = 3 };

    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
