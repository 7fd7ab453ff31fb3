#pragma once
// 2211 placing: sec, u64 user ID, u8 sell, u8 order type (0 limit, 1 auction), str8 code, u64
// quantity, u32 price, u8 1. Answers u8 0, u64 0, the order record as placed (before any fill);
// a refusal u8 255, u64 0, u16 error code. After the reply the account's sessions get 2202 with the
// order as it stands, 2102 with any trades and 2022 with the account record.

class SimSession;
struct SimRequest;

namespace sim::trade {

class OrderPlaceHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
