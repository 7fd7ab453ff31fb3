// Requests through the client's packet object into the server's codec and replies back, for every
// envelope.
#include "fixtures/packets.h"
#include "protocol/kv_keys.h"
#include "protocol/kv_md5.h"
#include "protocol/kv_packer.h"
#include "protocol/srv_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns a key with every byte equal to fill, so each role can get its own key.
kv_key key(uint8_t fill) {
    kv_key k;
    k.fill(fill);
    return k;
}

// MD5 of a password; makeServer returns this as the key for the name it knows.
kv_key digestOf(const std::string& password) {
    kv_key k;
    kv_md5_ctx ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, password.data(), password.size());
    MD5Final(k.data(), &ctx);
    return k;
}

struct Request {
    uint16_t command;
    std::vector<uint8_t> body;
};

// Encodes through the client's packet path with the given serial; an empty result means the client
// built nothing for that command.
std::vector<uint8_t> clientEncode(const Request& r, uint32_t serial) {
    auto out = kv_test_request(r.command, r.body, serial);
    EXPECT_FALSE(out.empty()) << r.command;
    return out;
}

// A length-prefixed name, a zero u32, a 16-byte device field zero-padded after its 14 characters,
// 0x61 and a zero u32. Only the name is compared by the login_key callback below.
std::vector<uint8_t> loginBody(const std::string& name) {
    std::vector<uint8_t> b(256);
    util_byteios w(b.data(), uint32_t(b.size()));
    w.write_str8(name).write_u32(0);
    const char device[16] = "aa:bb:cc:dd:ee";
    w.write(device, 16).write_u8(0x61).write_u32(0);
    b.resize(w.wpos);
    return b;
}

// 8 + 8 + 4 + 8 = 28 bytes: user, session, a zero u32, then the user again. The callback reads the
// first 16.
std::vector<uint8_t> marketLoginBody(uint64_t user, uint64_t session) {
    std::vector<uint8_t> b(28);
    util_byteios w(b.data(), 28);
    w.write_u64(user).write_u64(session).write_u32(0).write_u64(user);
    return b;
}

// The server side of one client: knows the password of "demo" and the session of user 42.
srv_codec makeServer(const kv_key_set& keys) {
    srv_codec s;
    s.keys = keys;
    // Picks the key for a login envelope from its clear bytes. For 3001 only user 42 with session
    // 7 gets 0x31, the same trade key the client sets. Otherwise the clear text must be exactly
    // "demo", which maps to the MD5 of "pa55word".
    s.login_key = [](uint16_t command, const uint8_t* clear, uint32_t len, kv_key& out) {
        if (command == 3001) {
            util_byteios r(clear, len);
            uint64_t user = 0, session = 0;
            r.read_u64(user).read_u64(session);
            if (!r.ok || user != 42 || session != 7) return false;
            out = key(0x31); // that session's trade key
            return true;
        }
        if (std::string(reinterpret_cast<const char*>(clear), len) != "demo") return false;
        out = digestOf("pa55word");
        return true;
    };
    return s;
}

} // namespace

TEST(ServerCodec, EveryEnvelopeRoundTrips) {
    kv_key_set& client = kv_client_keys();
    client = kv_key_set{};
    // Password, session, market and info keys are all distinct, so an envelope opened with the
    // wrong role's key fails instead of passing by chance.
    set_pswd("pa55word", 8);
    set_ses_key(key(0x31).data());
    set_mkt_key(key(0x32).data());
    set_info_key(key(0x33).data());
    const srv_codec server = makeServer(client);

    const Request requests[] = {
        {1001, loginBody("demo")},
        {5011, loginBody("demo")},
        {3001, marketLoginBody(42, 7)},
        {1003, {0, 0, 3, 0xE9}},
        {2211, std::vector<uint8_t>(300, 0x5c)},
        {3004, {1, 2, 3, 4}},
        {3151, {9, 8, 7}},
        {4301, std::vector<uint8_t>(16, 1)},
        {5101, {1}},
        {6201, {6, 2, 0, 1}},
        {2301, {}},
    };
    // The serial grows per request, so a reply or request matched to the wrong one shows as a
    // serial mismatch.
    uint32_t serial = 1000;
    for (const Request& r : requests) {
        const auto wire = clientEncode(r, serial);
        clt_pack_head head;
        std::vector<uint8_t> plain;
        // A successful decode returns the number of bytes consumed, which must be the whole wire
        // packet.
        ASSERT_EQ(server.decode_request(wire.data(), uint32_t(wire.size()), head, plain), int(wire.size()))
            << r.command;
        EXPECT_EQ(head.command, r.command);
        EXPECT_EQ(head.serial, serial);
        EXPECT_EQ(plain, r.body) << r.command; // exactly as built, cipher-length word back to zero

        // The reply: logins answer with result 0 and a payload sealed for the client.
        std::vector<uint8_t> reply = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        std::vector<uint8_t> out;
        ASSERT_GT(server.encode_reply(r.command, serial, reply.data(), uint32_t(reply.size()), out), 0);
        kv_packer p;
        // The client packer is sized to the reply and must consume it completely.
        p.init(0, uint32_t(out.size()));
        ASSERT_EQ(p.decode(out.data(), uint32_t(out.size())), int(out.size())) << r.command;
        EXPECT_EQ(p.recv_head.serial, serial);
        ASSERT_EQ(p.reader.size, reply.size());
        EXPECT_EQ(0, memcmp(p.reader.data, reply.data(), reply.size())) << r.command;
        ++serial;
    }
}

TEST(ServerCodec, LoginEnvelopeIsOpaqueWithoutTheRightPassword) {
    kv_client_keys() = kv_key_set{};
    set_pswd("wrong", 5);
    const srv_codec server = makeServer(kv_client_keys());
    const auto wire = clientEncode({1001, loginBody("demo")}, 1);
    // The name travels in clear; the rest does not.
    EXPECT_EQ(0, memcmp(wire.data() + 33, "demo", 4));
    clt_pack_head head;
    std::vector<uint8_t> plain;
    // The client sealed the envelope with "wrong", while the server opens "demo" with the digest
    // of "pa55word", so decoding returns -1.
    EXPECT_EQ(server.decode_request(wire.data(), uint32_t(wire.size()), head, plain), -1);

    // A name the callback does not know gets no key at all.
    const auto stranger = clientEncode({1001, loginBody("nobody")}, 2);
    EXPECT_EQ(server.decode_request(stranger.data(), uint32_t(stranger.size()), head, plain), -1);

    kv_client_keys().ses_key = key(0x31);
    // The session key now matches, but session 8 is unknown to the callback, so 3001 is refused as
    // well.
    const auto market = clientEncode({3001, marketLoginBody(42, 8)}, 3); // unknown session
    EXPECT_EQ(server.decode_request(market.data(), uint32_t(market.size()), head, plain), -1);
}

TEST(ServerCodec, LoginEnvelopeWithForgedCipherLengthFails) {
    kv_client_keys() = kv_key_set{};
    set_pswd("pa55word", 8);
    const srv_codec server = makeServer(kv_client_keys());
    auto wire = clientEncode({1001, loginBody("demo")}, 1);
    // Altering the announced cipher length must make the decode fail rather than read a different
    // length.
    wire[32 + 5 + 3] ^= 0x10; // low byte of the cipher length after [k]["demo"]
    clt_pack_head head;
    std::vector<uint8_t> plain;
    EXPECT_EQ(server.decode_request(wire.data(), uint32_t(wire.size()), head, plain), -1);
}

TEST(ServerCodec, PartialInputWaitsAndBadMagicFails) {
    kv_client_keys() = kv_key_set{};
    const srv_codec server = makeServer(kv_client_keys());
    const auto wire = clientEncode({2211, std::vector<uint8_t>(40, 3)}, 1);
    clt_pack_head head;
    std::vector<uint8_t> plain;
    // Every strict prefix returns 0, meaning "wait for more", never -1 and never a partial decode.
    for (uint32_t n = 0; n < wire.size(); ++n)
        EXPECT_EQ(server.decode_request(wire.data(), n, head, plain), 0) << n;
    auto bad = wire;
    bad[1] = 'W';
    // A wrong magic byte is refused as soon as 32 bytes are present.
    EXPECT_EQ(server.decode_request(bad.data(), 32, head, plain), -1);
}
