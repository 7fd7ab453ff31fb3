#pragma once
// Watches the waiting conditional orders. At each market tick one whose trigger price the last
// price has reached (at or below for "not bigger", else at or above) fires: an ordinary order is
// placed for it under the usual checks and matched; a refused one leaves the conditional order
// failed with the error code. One past its expiry expires, whether or not the market trades.
//
// Conditional-order record: u64 ID, u8 sell, u8 order type, u8 not-bigger (1 yes, 0 no), u32
// trigger price, u64 expiry, u8 state, u64 order ID it placed, u64 time it fired (0 not yet), str8
// code, str8 name, u32 price, u64 quantity, u16 error code. Push 2232: u64 0, u32 count, records.

#include "core/trade/TriggerStore.h"

#include "protocol/util_byteios.h"

#include <vector>

class SimServer;

namespace sim::trade {

class TriggerWatcher {
public:
    static constexpr uint16_t kPush = 2232;

    static void writeRecord(SimServer& server, util_byteios& w, const TriggerOrder& order);
    // 2232 with these conditional orders to the account's trade sessions.
    static void publish(SimServer& server, uint64_t userId, const std::vector<TriggerOrder>& orders);
    // Expires what is due; fires what the market reached when `marketOpen`.
    static void onTick(SimServer& server, bool marketOpen);
};

} // namespace sim::trade
