#pragma once
// 6138 intraday chart: u32 0, u32 numeric code, u32 0xFFFFFFFF. Reply: u32 0, u32 code, u8 result
// (1: no such instrument, nothing follows); for 0: u32 previous close, u32 next begin time (the
// minute after the last point), u16 0, u16 0, u16 point count, then per minute of today's session
// that traded: u8 0, u32 time (first second of the minute), u32 price (last in the minute),
// u64 peak value (the minute's volume), u64 0, u64 volume, u64 turnover (thousandths). The points
// add up to the day's volume and turnover that 3151/3152 report.

class SimSession;
struct SimRequest;

namespace sim::quote {

class IntradayChartHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::quote
