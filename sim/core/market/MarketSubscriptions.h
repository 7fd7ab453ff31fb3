#pragma once
// What one market connection has asked to be pushed.

#include <cstddef>
#include <map>

namespace sim::market {

struct MarketSubscriptions {
    std::map<size_t, bool> prices; // instrument index → with the five-level book
    bool status = false;           // market-state pushes (3005)
};

} // namespace sim::market
