#pragma once
// 3151 price subscription: u32 count; per record short text code, u8 price flag, u8 table flag,
// u8 price flag again. Each record sets the connection's level for that code: both flags 0 removes
// it, the table flag adds the five-level book. Unknown codes are ignored. Reply: u8 0, then a
// trading-data block (TradingDataBlock.h) for the codes of the request that are now subscribed.
// 3152 push, at every market tick: a trading-data block of all the connection's codes at their
// levels (several pushes when there are very many).

#include <cstddef>
#include <cstdint>

class SimSession;
struct SimRequest;

namespace sim::market {

class MarketFeed;

class PriceSubscriptionHandler {
public:
    static constexpr uint16_t kPushCommand = 3152;
    static constexpr size_t kRecordsPerPush = 500;

    static void handle(SimSession& session, const SimRequest& request);
    static void pushPrices(SimSession& session, MarketFeed& feed);
};

} // namespace sim::market
