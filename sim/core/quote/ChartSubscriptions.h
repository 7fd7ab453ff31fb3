#pragma once
// What one quotation connection has asked to be pushed: (numeric code, data type) pairs. Only type
// 256, the intraday chart, has pushes.

#include <cstdint>
#include <set>
#include <utility>

namespace sim::quote {

constexpr uint64_t kIntradayPushType = 256;

struct ChartSubscriptions {
    std::set<std::pair<uint32_t, uint64_t>> entries;
};

} // namespace sim::quote
