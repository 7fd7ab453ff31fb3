#include "protocol/util_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

TEST(UtilCrc16, OnesComplementSumOfHostWords) {
    // Bytes 01 00 02 00 are the host words 1 and 2 on a little-endian machine.
    const uint16_t one_two[] = {1, 2};
    EXPECT_EQ(util_crc16(one_two, 2), 0xfffc);
    EXPECT_EQ(util_crc16(one_two, 0), 0xffff);

    // End-around carry: 0xffff + 0xffff + 1 folds to 1.
    const uint16_t carry[] = {0xffff, 0xffff, 0x0001};
    EXPECT_EQ(util_crc16(carry, 3), 0xfffe);
    const uint16_t all_ones[] = {0xffff, 0xffff, 0xffff};
    EXPECT_EQ(util_crc16(all_ones, 3), 0x0000);

    // The RFC 1071 IPv4 header example (checksum field zeroed) gives its known checksum.
    const uint16_t ip_header[] = {0x4500, 0x0073, 0x0000, 0x4000, 0x4011,
                                  0x0000, 0xc0a8, 0x0001, 0xc0a8, 0x00c7};
    EXPECT_EQ(util_crc16(ip_header, 10), 0xb861);
}

TEST(UtilCrc16, ReadsUnalignedWords) {
    const uint16_t words[] = {0x4500, 0x0073, 0xc0a8, 0x0001};
    unsigned char raw[sizeof words + 1];
    std::memcpy(raw + 1, words, sizeof words);
    EXPECT_EQ(util_crc16(raw + 1, 4), util_crc16(words, 4));
}

TEST(UtilStrhash, KnownValues) {
    struct Case {
        std::string_view text;
        uint32_t djb2;
        uint32_t sdbm;
    } cases[] = {
        {"abc", 193485963u, 807794786u},
        {"", 5381u, 0u},
        // Bytes above 0x7f count as unsigned values.
        {"\xff", 177828u, 255u},
        // Long enough to wrap 32 bits many times.
        {"Hello, Kavo trader!", 2580814905u, 1215835336u},
    };
    for (const auto& c : cases) {
        auto len = static_cast<uint32_t>(c.text.size());
        EXPECT_EQ(util_strhash_djb2(c.text.data(), len), c.djb2) << c.text;
        EXPECT_EQ(util_strhash_sdbm(c.text.data(), len), c.sdbm) << c.text;
    }
}

TEST(UtilStrhash, UsesExactlyLenBytes) {
    const char text[] = "abcdef";
    EXPECT_EQ(util_strhash_djb2(text, 3), 193485963u);
    EXPECT_EQ(util_strhash_sdbm(text, 3), 807794786u);
}

} // namespace
