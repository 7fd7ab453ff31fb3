#pragma once
// 1021 login password change and 1022 trading password change:
//   sec, u64 user ID, u16 16, MD5 of the current login password, u16 16, MD5 of the new password
// (for 1022 too the first digest is of the LOGIN password). Answers u8 0, u64 0 on success, else
// u8 1, u64 0, u8 error code. A new login password is pushed (0,4) to the account's other sessions,
// a new trading password (0,5).

class SimSession;
struct SimRequest;

namespace sim::trade {

class PasswordChangeHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
