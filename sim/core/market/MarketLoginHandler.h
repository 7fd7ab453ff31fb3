#pragma once
// 3001 market login. The client names its live trade session in clear and seals the rest with that
// session's key: [u64 user ID][u64 session ID][u32 cipher length][sealed: u64 user ID]. Answers,
// sealed with the same trade session key, first byte the result:
//   0    u8 0, 16-byte market key, u16 key-update interval, u16 keep-alive interval, u32 security
//        counter; the market key seals 3004 both ways from then on
//   3    refused (SimConfig::marketLoginRefusal): u16 reason
//   255  no such live trade session, the envelope did not open or the IDs disagree: u16 0 (sealed
//        with the all-zero key when the envelope did not open)
// A refused connection is closed once the answer is written.

class SimSession;
struct SimRequest;

namespace sim::market {

class MarketLoginHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
    // The envelope did not open: no live trade session by those IDs, or not under its key.
    static void refuse(SimSession& session, const SimRequest& request);
};

} // namespace sim::market
