#pragma once
// 2201 today's orders, a page at a time: sec, u64 user ID, u32 cursor (0 first) → u8 0, u64 0,
// u32 next cursor (0xFFFFFFFF on the last page), u32 count, order records (BrokerRecords.h). The
// cursor is the position in today's list, oldest first; deleted orders are left out.

#include <cstdint>

class SimSession;
struct SimRequest;

namespace sim::trade {

class OrderListHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
