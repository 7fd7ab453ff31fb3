#pragma once
// 6139 candles: u32 0, u32 numeric code, u8 type (2 day, 3 week, 4 month), u32 start time,
// u32 0xFFFFFFFF. Reply: u32 0, u32 code, u8 type, u8 result (1: no such instrument or type, nothing
// follows); for 0: u32 previous close (the close before the first candle), u32 next begin time (the
// period after the last candle), u16 0, u16 0, u16 count, then per candle from the period holding
// the start time: u8 0, u32 time, u32 open, u32 close, u32 high, u32 low, u64 volume, u64 turnover.
// The past is seeded (CandleHistory.h); the last candle is today's, from the simulation.

class SimSession;
struct SimRequest;

namespace sim::quote {

class CandleHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::quote
