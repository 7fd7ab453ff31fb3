#pragma once
// 2021 account record: sec, u64 user ID → u8 0, u64 0, the account record (BrokerRecords.h).
// 2011 order-push subscription: sec, u64 user ID → u8 0, u64 0. Every trade session of an account
// gets its order, trade and account pushes whether it subscribed or not.

class SimSession;
struct SimRequest;

namespace sim::trade {

class AccountHandler {
public:
    static void accountInfo(SimSession& session, const SimRequest& request);
    static void orderPushSubscription(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
