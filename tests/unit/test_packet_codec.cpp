// The client's packet object: header layout, key choice by command, framing and cutting packets
// out of a byte stream.
#include "fixtures/packets.h"
#include "protocol/clt_codec.h"
#include "protocol/kv_aes.h"
#include "protocol/kv_keys.h"
#include "protocol/kv_packer.h"
#include "protocol/srv_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// Every byte is set to fill, so a test can tell which slot a key came from by that one value.
kv_key key(uint8_t fill) {
    kv_key k;
    k.fill(fill);
    return k;
}

// Distinct keys in every slot of the client's store.
void installClientKeys() {
    // Resetting first keeps keys from an earlier test out of the slots.
    kv_key_set& k = kv_client_keys();
    k = kv_key_set{};
    set_pswd("secret", 6);
    set_ses_key(key(0x01).data());
    // Each setter is called twice, so the current and old slots differ: session 0x11 and 0x01,
    // market 0x12 and 0x02, info 0x13 and 0x03.
    set_ses_key(key(0x11).data()); // old = 0x01
    set_mkt_key(key(0x02).data());
    set_mkt_key(key(0x12).data());
    set_info_key(key(0x03).data());
    set_info_key(key(0x13).data());
}

std::vector<uint8_t> encode(uint16_t command, const std::vector<uint8_t>& body, uint32_t serial = 0) {
    return kv_test_request(command, body, serial);
}

// The stream test compares a decoded body with a second call of the same size, so it relies on
// equal n giving equal bytes.
std::vector<uint8_t> body(size_t n) {
    return kv_test_bytes(n);
}

} // namespace

TEST(PacketCodec, KeepAliveHeaderBytes) {
    installClientKeys();
    kv_packer p;
    // The first size bounds the writer and the second bounds the receive buffer; the decode tests
    // pass 0 as the first.
    ASSERT_TRUE(p.init(kv_packer_buffer_size, kv_packer_buffer_size));
    p.send_head.version = 3;
    p.send_head.mode = 1;
    p.send_head.app_version = 114;
    p.send_head.language = 0;
    p.send_head.serial = 5;
    p.send_head.command = 1003;
    p.writer.write_u32(1001); // the security counter
    uint8_t out[128];
    // The result is the 32-byte header plus 48 bytes of encrypted body for the 4-byte body.
    ASSERT_EQ(p.enc_end(out, sizeof out), 32 + 48);
    // The bytes not listed in the initializer are zero, so all 32 header bytes are compared.
    const uint8_t header[32] = {0x4B, 0x56, 0x03, 0x01, 0x00, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x05, 0x03, 0xEB, 0x00, 0x00, 0x00, 0x30};
    EXPECT_EQ(0, memcmp(out, header, 32));
}

// The table probes the edges of each band. Commands 1–3001 and 4001–4999 get the session key (fill
// 1), 3002–4000 the market key (2), and 5000 and above the info key (3).
TEST(PacketCodec, KeyForEachCommandBand) {
    kv_key_set k;
    k.ses_key = key(1);
    k.ses_key_old = key(0x81);
    k.mkt_key = key(2);
    k.mkt_key_old = key(0x82);
    k.info_key = key(3);
    k.info_key_old = key(0x83);
    const std::pair<uint16_t, uint8_t> table[] = {{1, 1},    {1001, 1}, {2999, 1}, {3001, 1}, {3002, 2},
                                                  {3004, 2}, {4000, 2}, {4001, 1}, {4999, 1}, {5000, 3},
                                                  {5011, 3}, {6201, 3}, {65535, 3}};
    for (const auto& [command, fill] : table) {
        EXPECT_EQ(k.key_for_command(command), key(fill)) << command;
        // Each old key uses the same band as the current one, with fill 0x80 | fill, matching the
        // _old slots set above.
        EXPECT_EQ(k.old_key_for_command(command), key(uint8_t(0x80 | fill))) << command;
    }
}

TEST(PacketCodec, SetterKeepsThePreviousKey) {
    kv_key_set k;
    k.set_ses_key(key(7).data());
    k.set_ses_key(key(8).data());
    EXPECT_EQ(k.ses_key, key(8));
    EXPECT_EQ(k.ses_key_old, key(7));
    // Only the current web session slot is checked.
    k.set_web_ses_key(key(9).data());
    k.set_web_ses_key(key(10).data());
    EXPECT_EQ(k.web_ses_key, key(10));
}

// Some commands go in clear even inside a keyed band: 3003, 3151, 4000 and 6201. The others use
// the current key of their band, never the old one.
TEST(PacketCodec, EachCommandTravelsUnderItsKeyOrInClear) {
    installClientKeys();
    // nullopt: in clear.
    const std::pair<uint16_t, std::optional<uint8_t>> table[] = {
        {1003, 0x11},         {2211, 0x11}, {3003, std::nullopt}, {3004, 0x12}, {3151, std::nullopt},
        {4000, std::nullopt}, {4301, 0x11}, {5101, 0x13},         {5999, 0x13}, {6201, std::nullopt},
    };
    const auto plain = body(21);
    for (const auto& [command, fill] : table) {
        const auto wire = encode(command, plain);
        ASSERT_GE(wire.size(), 32u) << command;
        const uint32_t len = uint32_t(wire.size() - 32);
        // A clear body is copied unchanged after the 32-byte header.
        if (!fill) {
            ASSERT_EQ(len, plain.size()) << command;
            EXPECT_EQ(0, memcmp(wire.data() + 32, plain.data(), len)) << command;
            continue;
        }
        // Decrypting with the key the table expects must return exactly the 21 plain bytes, which
        // shows which slot was used.
        ASSERT_EQ(len, aes_cbc_md5_size(21)) << command;
        uint8_t back[64];
        const kv_key k = key(*fill);
        ASSERT_EQ(aes_decrypt_cbc_md5(k.data(), 128, wire.data() + 32, len, back, sizeof back), 21)
            << command;
        EXPECT_EQ(0, memcmp(back, plain.data(), 21)) << command;
    }
}

TEST(PacketCodec, EncodeRefusals) {
    installClientKeys();
    kv_packer p;
    p.init(8, 8);
    p.send_head.command = 2211;
    // The write overruns, so enc_end returns -1 instead of framing a cut-off body.
    p.writer.write(body(9).data(), 9); // overruns the 8-byte buffer
    uint8_t out[256];
    EXPECT_EQ(p.enc_end(out, sizeof out), -1);

    kv_packer q;
    q.init(64, 64);
    q.send_head.command = 2211;
    q.writer.write(body(20).data(), 20);
    // 51 bytes is below 32 + 20 = 52, so the result is 0. A buffer that fits the plain packet but
    // not its encryption gets -1 instead.
    EXPECT_EQ(q.enc_end(out, 51), 0);  // not even header + body as written
    EXPECT_EQ(q.enc_end(out, 60), -1); // room for the plain body but not for its encryption
    // 96 is the 32-byte header plus 64 bytes of encrypted body for the 20 plain bytes.
    EXPECT_EQ(q.enc_end(out, 100), 96);

    // Login envelopes need their clear part and at least one byte to encrypt.
    kv_packer login;
    login.init(64, 64);
    login.send_head.command = 1001;
    const uint8_t shortBody[] = {3, 'a', 'b', 'c', 0, 0, 0, 0};
    login.writer.write(shortBody, sizeof shortBody);
    // This 8-byte body on 1001 is refused.
    EXPECT_EQ(login.enc_end(out, sizeof out), -1);

    kv_packer empty;
    empty.init(64, 64);
    empty.send_head.command = 3001;
    // Command 3001 with an empty body is refused, unlike 2211 below.
    EXPECT_EQ(empty.enc_end(out, sizeof out), -1);

    // An ordinary empty body stays empty.
    kv_packer none;
    none.init(64, 64);
    none.send_head.command = 2211;
    // The result is the header alone: an empty body is not encrypted, though 2211 travels under
    // the session key.
    EXPECT_EQ(none.enc_end(out, sizeof out), 32);
}

TEST(PacketCodec, DecodeEmptyPacketAndBadMagic) {
    kv_packer p;
    p.init(0, 64);
    clt_pack_head head;
    head.command = 2301;
    // The buffer is zeroed, and the header goes into its first 32 bytes.
    uint8_t packet[40] = {};
    clt_pack_head_write(head, packet);
    // A header with no body decodes as 32 bytes used and an empty reader.
    ASSERT_EQ(p.decode(packet, 32), 32);
    EXPECT_EQ(p.reader.size, 0u);
    EXPECT_EQ(p.recv_head.command, 2301);

    // A bad magic fails as soon as the header is present, though the body is not.
    head.body_len = 1000;
    clt_pack_head_write(head, packet);
    packet[0] = 'X';
    EXPECT_EQ(p.decode(packet, 40), -1);
    EXPECT_EQ(p.recv_head.command, 2301);
    // With fewer than 32 bytes the magic cannot be checked yet, so the result is 0 (need more)
    // rather than -1.
    EXPECT_EQ(p.decode(packet, 31), 0);
}

TEST(PacketCodec, LoginReplyWithNonZeroResultNeedsNoKey) {
    kv_client_keys() = kv_key_set{}; // no key installed at all
    srv_codec server;
    server.keys.md5 = key(0x5a); // whatever the server holds, a refusal goes out in clear
    const uint8_t refusal[] = {2, 0x00, 0x07};
    std::vector<uint8_t> wire;
    // 35 is the 32-byte header plus the 3-byte refusal, sent in clear.
    ASSERT_EQ(server.encode_reply(1001, 9, refusal, sizeof refusal, wire), 35);
    EXPECT_EQ(0, memcmp(wire.data() + 32, refusal, 3));

    kv_packer p;
    p.init(0, uint32_t(wire.size()));
    ASSERT_EQ(p.decode(wire.data(), uint32_t(wire.size())), 35);
    uint8_t result = 0;
    uint16_t extra = 0;
    p.reader.read_u8(result).read_u16(extra);
    EXPECT_TRUE(p.reader.ok);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(extra, 7);
    EXPECT_EQ(p.recv_head.serial, 9u);
}

TEST(PacketCodec, StreamIsCutIntoWholePacketsAtAnySplit) {
    installClientKeys();
    srv_codec server;
    // The server copies the client's keys, so encrypted replies decode on the client.
    server.keys = kv_client_keys();
    std::vector<uint8_t> stream;
    const uint16_t commands[] = {2211, 3151, 3004, 5101, 6201, 1003};
    for (size_t i = 0; i < std::size(commands); ++i) {
        // The bodies are 5, 22, 39, 56, 73 and 90 bytes, across clear and encrypted commands.
        const auto b = body(5 + i * 17);
        ASSERT_GT(server.encode_reply(commands[i], uint32_t(100 + i), b.data(), uint32_t(b.size()), stream),
                  0);
    }
    // Every split from 0 to the whole stream is tried. Split 0 decodes nothing in the first round.
    for (uint32_t split = 0; split <= stream.size(); ++split) {
        // Feed the first `split` bytes, then the rest appended, as a reader with a remainder does.
        std::vector<uint8_t> pending(stream.begin(), stream.begin() + split);
        size_t seen = 0, fed = split;
        for (int round = 0; round < 2; ++round) {
            kv_packer p;
            // Each round uses a new packer with a receive buffer the size of the pending bytes.
            p.init(0, uint32_t(pending.size()));
            uint32_t off = 0;
            for (;;) {
                const int used = p.decode(pending.data() + off, uint32_t(pending.size() - off));
                // A negative result would mean a packet cut at the split was taken as corrupt.
                ASSERT_GE(used, 0);
                // 0 means the packet at off is incomplete, so the loop stops and keeps it as the
                // remainder.
                if (used == 0) break;
                ASSERT_EQ(p.recv_head.command, commands[seen]);
                ASSERT_EQ(p.reader.size, 5 + seen * 17);
                const auto expected = body(5 + seen * 17);
                ASSERT_EQ(0, memcmp(p.reader.data, expected.data(), expected.size()));
                ++seen;
                off += uint32_t(used);
            }
            // Consumed bytes are dropped, and any partial packet stays at the front.
            pending.erase(pending.begin(), pending.begin() + off);
            // The second round appends the rest of the stream. Setting fed to the end means a
            // further round would add nothing.
            pending.insert(pending.end(), stream.begin() + fed, stream.end());
            fed = stream.size();
        }
        EXPECT_EQ(seen, std::size(commands)) << "split " << split;
    }
}

TEST(PacketCodec, ReplyUnderTheReplacedKeyStillDecodes) {
    installClientKeys();
    srv_codec before;
    before.keys = kv_client_keys();
    const auto plain = body(30);
    std::vector<uint8_t> late;
    ASSERT_GT(before.encode_reply(2211, 1, plain.data(), 30, late), 0);

    // Setting 0x21 moves 0x11, the key the reply was made under, into the old slot.
    set_ses_key(key(0x21).data()); // a key update lands while the reply is in flight
    kv_packer p;
    p.init(0, uint32_t(late.size()));
    // The reply still decodes in full under the old key.
    ASSERT_EQ(p.decode(late.data(), uint32_t(late.size())), int(late.size()));
    EXPECT_EQ(0, memcmp(p.reader.data, plain.data(), 30));

    // A flipped bit in a cipher block or in the digest fails under both keys.
    for (size_t at : {size_t(32 + 3), late.size() - 1}) {
        auto bad = late;
        bad[at] ^= 0x10;
        kv_packer q;
        q.init(0, uint32_t(bad.size()));
        EXPECT_EQ(q.decode(bad.data(), uint32_t(bad.size())), -1) << at;
    }

    set_ses_key(key(0x22).data()); // two updates later the first key is gone
    kv_packer r;
    r.init(0, uint32_t(late.size()));
    // 0x21 is now the old key and 0x22 the current one, so neither matches 0x11.
    EXPECT_EQ(r.decode(late.data(), uint32_t(late.size())), -1);
}

TEST(PacketCodec, ClearBodyLargerThanTheReceiveBufferFails) {
    srv_codec server;
    std::vector<uint8_t> wire;
    const auto b = body(100);
    ASSERT_GT(server.encode_reply(3151, 0, b.data(), 100, wire), 0);
    kv_packer p;
    p.init(0, 50);
    // A 100-byte clear body into a 50-byte receive buffer fails rather than being cut short.
    EXPECT_EQ(p.decode(wire.data(), uint32_t(wire.size())), -1);
    // Asking for a larger buffer later replaces the small one instead of overrunning it.
    p.init(0, uint32_t(wire.size()));
    EXPECT_EQ(p.decode(wire.data(), uint32_t(wire.size())), int(wire.size()));
}

TEST(PlainCodec, FramesInPlaceAndReadsInPlace) {
    uint8_t buf[64];
    // The 0xEE fill would show any header byte that enc_end failed to zero.
    memset(buf, 0xEE, sizeof buf);
    clt_codec c;
    c.enc_start(buf, sizeof buf);
    c.head.command = 4301;
    c.head.serial = 77;
    c.writer.write_u32(0xDEADBEEF);
    // 36 is the 32-byte header plus the 4-byte body.
    ASSERT_EQ(c.enc_end(), 36);
    EXPECT_EQ(buf[0], 'K');
    EXPECT_EQ(buf[2], 0); // the header was zeroed
    EXPECT_EQ(buf[21], 4);
    EXPECT_EQ(buf[28], 0);

    clt_codec d;
    ASSERT_EQ(d.decode(buf, 40), 36);
    EXPECT_EQ(d.head.command, 4301);
    EXPECT_EQ(d.head.serial, 77u);
    // The reader points into buf, so buf must stay alive while the body is read.
    EXPECT_EQ(d.reader.data, buf + 32); // no copy
    uint32_t v = 0;
    d.reader.read_u32(v);
    EXPECT_EQ(v, 0xDEADBEEF);
    // 35 bytes is one short of the 36-byte packet, so the result is 0.
    EXPECT_EQ(d.decode(buf, 35), 0);

    clt_codec tiny;
    uint8_t small[16];
    tiny.enc_start(small, sizeof small);
    // A 16-byte buffer cannot hold the 32-byte header.
    EXPECT_EQ(tiny.enc_end(), -1);
}
