#pragma once
// 2101 today's trades, a page at a time: sec, u64 user ID, u32 cursor (0 first) → u8 0, u64 0,
// u32 next cursor (0xFFFFFFFF on the last page), u32 count, trade records (BrokerRecords.h).

#include <cstdint>

class SimSession;
struct SimRequest;

namespace sim::trade {

class TradeListHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
