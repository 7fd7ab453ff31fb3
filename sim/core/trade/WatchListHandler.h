#pragma once
// The account's watchlist (codes are short texts: u8 length, UTF-8):
//   4301 download: sec, u64 user ID → u8 0, u64 0, u32 0, u32 count, count × (code, name)
//   4302 upload:   sec, u64 user ID, u8 action, u32 count, count × code → u8 0, u64 0;
//                  a refusal is u8 1, u64 0, u16 error code and changes nothing. What changed is
//                  pushed (4303) to the account's other sessions.
//   4303 push:     u64 0, u8 action, u32 count, count × (code, name); for action 2 the whole list
// Actions: 0 add, 1 remove, 2 the codes are the whole list in order. Names are the traditional
// Chinese ones.

#include <cstdint>

class SimSession;
struct SimRequest;

namespace sim::trade {

class WatchListHandler {
public:
    static constexpr uint16_t kPushCommand = 4303;

    static void download(SimSession& session, const SimRequest& request);
    static void upload(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
