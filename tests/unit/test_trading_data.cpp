// The trading-data block of the 3151 reply and the 3152 push.
#include "market/KLTradingData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Builds a trading-data block in a 4096-byte buffer. The constructor writes the record count as a
// u32, and each record is then a str8 code followed by price, book and statistics sections, each
// led by a u8 flag of 1 (present) or 0 (absent). The chained calls must follow that order for
// decode to parse them.
struct Block {
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    util_byteios w{buffer, sizeof buffer};

    explicit Block(uint32_t records) { w.write_u32(records); }
    Block& code(std::string_view c) {
        w.write_str8(c);
        return *this;
    }
    Block& price(uint32_t current, uint32_t fallback, uint32_t close) {
        w.write_u8(1).write_u32(current).write_u32(fallback).write_u32(close);
        return *this;
    }
    Block& noPrice() {
        w.write_u8(0);
        return *this;
    }
    Block& book(uint8_t levels) {
        w.write_u8(1).write_u8(levels);
        // Five pairs are written whatever levels says, so the decoder must consume them even when
        // levels is 0. For k = 1 the pair is price 990 with 100, then price 1010 with 200.
        for (uint32_t k = 1; k <= 5; ++k)
            w.write_u32(1000 - k * 10).write_u64(100 * k).write_u32(1000 + k * 10).write_u64(200 * k);
        return *this;
    }
    Block& noBook() {
        w.write_u8(0);
        return *this;
    }
    Block& stats(uint64_t volume, uint64_t turnover, uint32_t high, uint32_t low) {
        w.write_u8(1).write_u64(volume).write_u64(turnover).write_u32(high).write_u32(low);
        return *this;
    }
    Block& noStats() {
        w.write_u8(0);
        return *this;
    }
    bool decode(QHash<QString, KLPriceRecordRef>& out, uint32_t cut = 0) {
        // The reader sees only the first wpos - cut bytes, so a nonzero cut drops the tail of the
        // last record.
        util_byteios r(buffer, w.wpos - cut);
        return KLDecodeTradingData(r, out);
    }
};

} // namespace

TEST(TradingDataBlock, FullRecordWithBookInDisplayOrder) {
    Block b(1);
    b.code("00700").price(3250, 3200, 3100).book(5).stats(1000, 3250000, 3300, 3150);
    QHash<QString, KLPriceRecordRef> out;
    ASSERT_TRUE(b.decode(out));
    ASSERT_EQ(out.size(), 1);
    const KLPriceRecord& r = *out.value("00700");
    EXPECT_EQ(r.code, QStringLiteral("00700"));
    EXPECT_EQ(r.current, 3250u);
    EXPECT_EQ(r.close, 3100u);
    EXPECT_EQ(r.volume, 1000u);
    EXPECT_EQ(r.turnover, 3250000u);
    EXPECT_EQ(r.high, 3300u);
    EXPECT_EQ(r.low, 3150u);
    ASSERT_EQ(r.options.size(), 10);
    // Levels come highest positive index first, then the negative ones from -1 outward: index 5
    // carries price 1050 and index -1 carries 990.
    const int expectedIndex[] = {5, 4, 3, 2, 1, -1, -2, -3, -4, -5};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(r.options[i].index(), expectedIndex[i]) << i;
        const int k = std::abs(expectedIndex[i]);
        // The first level of each pair (bids) gets the negative index.
        EXPECT_EQ(r.options[i].price(), expectedIndex[i] < 0 ? 1000 - k * 10 : 1000 + k * 10) << i;
    }
}

TEST(TradingDataBlock, FallbackPriceLevelCountZeroAndStatisticsOnly) {
    Block b(3);
    // A current price of 0 makes the record take the fallback, so current reads 5000. A level
    // count of 0 publishes no book.
    b.code("00001").price(0, 5000, 4900).book(0).noStats();
    b.code("00002").noPrice().noBook().stats(1, 2, 3, 4); // statistics only: dropped
    b.code("00003").noPrice().book(5).noStats();
    QHash<QString, KLPriceRecordRef> out;
    ASSERT_TRUE(b.decode(out));
    // Only two records remain, because the statistics-only one is dropped.
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out.value("00001")->current, 5000u);
    EXPECT_FALSE(out.value("00001")->hasOptions()); // five pairs consumed, no book published
    EXPECT_FALSE(out.contains("00002"));
    EXPECT_TRUE(out.value("00003")->hasOptions());
    // The book alone keeps a record, even without its Price flag.
    EXPECT_FALSE(out.value("00003")->has(KLPriceRecord::Price));
}

TEST(TradingDataBlock, LaterRecordForACodeReplacesTheEarlier) {
    Block b(2);
    b.code("00005").price(100, 0, 90).noBook().noStats();
    b.code("00005").price(110, 0, 90).noBook().noStats();
    QHash<QString, KLPriceRecordRef> out;
    ASSERT_TRUE(b.decode(out));
    EXPECT_EQ(out.value("00005")->current, 110u);
}

TEST(TradingDataBlock, InvalidUtf8OrATruncatedBlockPublishesNothing) {
    Block bad(2);
    bad.code("00005").price(100, 0, 90).noBook().noStats();
    bad.code("\xff\xfe").price(100, 0, 90).noBook().noStats();
    QHash<QString, KLPriceRecordRef> out;
    // One bad code fails the whole block, and even the valid first record is kept out of out.
    EXPECT_FALSE(bad.decode(out));
    EXPECT_TRUE(out.isEmpty());

    Block cut(2);
    cut.code("00005").price(100, 0, 90).noBook().noStats();
    cut.code("00006").price(100, 0, 90).book(5).noStats();
    // Cutting 3 bytes removes the second record's noStats flag and the last two bytes of its book,
    // so the reader runs short mid-record. out, reused from above, stays empty.
    EXPECT_FALSE(cut.decode(out, 3));
    EXPECT_TRUE(out.isEmpty());
}
