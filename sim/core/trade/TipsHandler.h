#pragma once
// Tips (messages for the account):
//   1151 list: sec → u8 0, u64 0, u32 number of unread tips
//   1152 mark: sec, u32 tip ID, u8 status → u8 0, u64 0 (u8 1 for a tip that is not the account's);
//              the new unread counts are then pushed (1,0) to the account's sessions

#include <cstdint>

class SimServer;
class SimSession;
struct SimRequest;

namespace sim::trade {

class TipsHandler {
public:
    static void list(SimSession& session, const SimRequest& request);
    static void mark(SimSession& session, const SimRequest& request);

    // Pushes the account's unread tip counts to each of its sessions.
    static void pushCounts(SimServer& server, uint64_t userId);
};

} // namespace sim::trade
