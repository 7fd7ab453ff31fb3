#pragma once
// 1001 trade login. The request names the account in clear (account number or e-mail) and seals the
// rest with the MD5 digest of its login password: [u8 k][name][u32][16-byte device text][u8 client
// kind][u32 error table version]. Answers, first byte the result:
//   0    success, sealed with the password digest (fields below, in the client's order)
//   1    redirect: short text host, u16 port
//   2    busy: u16 (seconds to wait)
//   3    upgrade required
//   255  unknown account or wrong password: u16 length + message (in the request's language)
// A success that comes from a different device than the account's live sessions logs those out.

class SimSession;
struct SimRequest;

namespace sim::trade {

class LoginHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
    // A login envelope that did not open: the account is unknown or the password wrong.
    static void refuse(SimSession& session, const SimRequest& request);
};

} // namespace sim::trade
