#pragma once
// Conditional orders (records in TriggerWatcher.h); every request starts with sec, u64 user ID.
//   2231 list: u32 cursor → u8 0, u64 0, u32 next cursor (0xFFFFFFFF last page), u32 count, records
//        (deleted ones left out)
//   2241 place: u8 sell, u8 order type, u8 not-bigger, u32 trigger price, u64 expiry, str8 code,
//        u64 quantity, u32 price, u8 1 → u8 0, u64 0, the record; or u8 255, u64 0, u16 error code.
//        Lot, price steps and expiry are checked now, money and shares when it fires.
//   2242 change of a waiting one: u64 ID, u8 not-bigger, u32 trigger price, u64 expiry, u64
//        quantity, u32 price → u8 result (0 or 255), u64 0, u64 0, u16 error code
//   2243 setting: u64 ID, u8 action, u8 all → as 2242. 1 deactivates and 2 activates a waiting one;
//        0 (cancel) and 3 delete it (state 4).
// The trading password must have been given first (except for the list); changes are pushed (2232).

#include <cstdint>

class SimSession;
struct SimRequest;

namespace sim::trade {

class TriggerOrderHandler {
public:
    static void list(SimSession& session, const SimRequest& request);
    static void place(SimSession& session, const SimRequest& request);
    static void change(SimSession& session, const SimRequest& request);
    static void setting(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
