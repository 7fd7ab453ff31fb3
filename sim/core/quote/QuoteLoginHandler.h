#pragma once
// 5011 quotation login. The request names the account in clear and seals the rest with the digest
// of its login password: [u8 k][name][u32][16-byte device text][u8 client kind]. Answers:
//   0    sealed with the password digest: u8 0, u64 0, u8 0, short text "", u64 0, 16-byte quotation
//        key, 16 random bytes, u16 key-update interval, u16 keep-alive interval, u32 security counter,
//        u64 0, u8 0, short text "", u16 0; the quotation key seals 5003/5004 from then on
//   255  in clear, unknown account or wrong password: u16 length + message (request's language);
//        the connection is closed once it is written

class SimSession;
struct SimRequest;

namespace sim::quote {

class QuoteLoginHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
    // The envelope did not open: unknown account or wrong password.
    static void refuse(SimSession& session, const SimRequest& request);
};

} // namespace sim::quote
