/*
 * Tests a bounds-checked cursor that reads and writes big-endian integers and length-prefixed
 * strings over a fixed buffer, with separate read and write positions and one shared ok flag. A
 * failed operation clears ok for good, so later reads and writes both do nothing. Integer reads
 * leave their destination untouched on failure, while a failed string read empties it. A skip past
 * the end parks the position on the last byte. Calls chain, so a whole record can be written or
 * read and then checked once.
 */
#include "protocol/util_byteios.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

TEST(ByteCursor, ExactFillSucceedsAndOneMoreFailsForGood) {
    std::array<uint8_t, 8> buf{};
    util_byteios w(buf.data(), uint32_t(buf.size()));
    // Two 4-byte writes fill the 8-byte buffer exactly, which still counts as success.
    w.write_u32(0x01020304).write_u32(0x05060708);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.wpos, 8u);
    EXPECT_EQ(buf, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));

    // One byte past the end: ok is cleared and wpos stays at 8.
    w.write_u8(9);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.wpos, 8u);

    // Sticky: even operations that would fit now do nothing.
    w.wpos = 0;
    w.write_u8(0xff);
    EXPECT_EQ(buf[0], 1);
    uint8_t b = 0x55;
    w.read_u8(b);
    EXPECT_EQ(b, 0x55);
    // Reads share the ok flag with writes, so this read is blocked too; rpos is separate and still
    // 0.
    EXPECT_EQ(w.rpos, 0u);
}

TEST(ByteCursor, FailedReadLeavesDestinationAndPosition) {
    const uint8_t bytes[] = {0xAB, 0xCD, 0xEF};
    util_byteios r(bytes, 3);
    uint16_t a = 0;
    uint32_t big = 77;
    r.read_u16(a).read_u32(big);
    EXPECT_EQ(a, 0xABCD);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(big, 77u);
    // The position stops after the u16 that succeeded; the u32 needs 4 bytes but only 1 is left.
    EXPECT_EQ(r.rpos, 2u);
}

TEST(ByteCursor, SkipPastTheEndParksOnLastByte) {
    uint8_t buf[10] = {};
    util_byteios c(buf, 10);
    c.read(uint32_t(4));
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.rpos, 4u);
    c.read(uint32_t(7));
    EXPECT_FALSE(c.ok);
    // 4 + 7 = 11 goes past 10 bytes, so rpos parks at 9, the last index.
    EXPECT_EQ(c.rpos, 9u);

    util_byteios w(buf, 10);
    w.write(uint32_t(10));
    EXPECT_TRUE(w.ok);
    w.write(uint32_t(1));
    EXPECT_FALSE(w.ok);
    // 10 bytes fill the buffer exactly; one more parks wpos at 9.
    EXPECT_EQ(w.wpos, 9u);

    // An empty buffer cannot park at size - 1: the position stays 0 instead of wrapping.
    util_byteios e(buf, 0);
    e.read(uint32_t(1));
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.rpos, 0u);
}

TEST(ByteCursor, IntegersAreBigEndianAtEveryWidth) {
    uint8_t buf[15] = {};
    util_byteios w(buf, sizeof buf);
    w.write_u8(0x11).write_u16(0x2233).write_u32(0x44556677).write_u64(0x8899AABBCCDDEEFFull);
    ASSERT_TRUE(w.ok);
    const uint8_t expected[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(0, memcmp(buf, expected, sizeof buf));

    util_byteios r(buf, sizeof buf);
    uint8_t a = 0;
    uint16_t b = 0;
    int32_t c = 0;
    uint64_t d = 0;
    // read_be follows the destination's type, so it reads 4 bytes into the int32_t.
    r.read_u8(a).read_u16(b).read_be(c).read_u64(d);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(a, 0x11);
    EXPECT_EQ(b, 0x2233);
    EXPECT_EQ(c, 0x44556677);
    EXPECT_EQ(d, 0x8899AABBCCDDEEFFull);
}

TEST(ByteCursor, ShortAndLongTexts) {
    uint8_t buf[64] = {};
    util_byteios w(buf, sizeof buf);
    w.write_str8("港股").write_str16("abc");
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(buf[0], 6); // UTF-8 bytes, not characters
    // A one-byte length prefix plus 6 bytes of text, then a two-byte prefix plus 3 bytes.
    EXPECT_EQ(w.wpos, 1u + 6 + 2 + 3);

    // The reader is limited to the bytes that were written.
    util_byteios r(buf, w.wpos);
    std::string s1, s2;
    r.read_str8(s1).read_str16(s2);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(s1, "港股");
    EXPECT_EQ(s2, "abc");

    // A count larger than what is left fails the read and the text comes back empty.
    const uint8_t truncated[] = {5, 'a', 'b'};
    util_byteios t(truncated, 3);
    std::string s3 = "stale";
    t.read_str8(s3);
    EXPECT_FALSE(t.ok);
    EXPECT_TRUE(s3.empty());
}
