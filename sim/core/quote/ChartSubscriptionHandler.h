#pragma once
// 6201 chart subscription: u16 count; per record u32 0, u32 numeric code, u64 type, u8 action
// (1 subscribe, 0 unsubscribe). Reply: u8 0, u16 count and the records as received. Unknown codes
// are echoed but never pushed.
// 6202 push, at every market tick, for the connection's (code, 256) subscriptions of instruments that
// traded today: u16 group count; per group u32 0, u32 code, u16 1; entry u64 256, u32 0, u16 1, point
// u8 kind 2, u32 time (this minute), u32 price, u64 volume, u64 turnover (of this minute so far, so
// the point replaces the client's last point of the same minute).

#include <cstddef>
#include <cstdint>

class SimSession;
struct SimRequest;

namespace sim::market {
class MarketFeed;
}

namespace sim::quote {

class ChartSubscriptionHandler {
public:
    static constexpr uint16_t kPushCommand = 6202;
    static constexpr size_t kGroupsPerPush = 1000;

    static void handle(SimSession& session, const SimRequest& request);
    static void pushCharts(SimSession& session, sim::market::MarketFeed& feed);
};

} // namespace sim::quote
