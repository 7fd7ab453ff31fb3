// The account record of the 2021 reply and 2022 push: decoding and applying it to the user.
#include "model/KLStockList.h"
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "support/kl_wire_builder.h"
#include "trade/KLAccountRecord.h"

#include <gtest/gtest.h>

namespace {

// Eight bytes of the reserved field, one each for state and type, then eleven eight-byte fields,
// so 98 bytes come before the four-byte entry count.
constexpr size_t kHeaderSize = 8 + 1 + 1 + 8 * 11; // fields 1 to 14

// The values are chosen so each field decodes to something distinct. Amounts are written in
// thousandths, so 250000 applies as 250.0. The two factors are the only little-endian fields.
KLWireBuilder header(uint8_t accountType = 1) {
    KLWireBuilder b;
    b.u64(77).u8(4).u8(accountType).i64(250000);    // reserved, state, type, loanOrMta
    b.leDouble(1.5).leDouble(0.75);                 // cashFactor, positionFactor
    b.i64(300000).i64(400000).i64(-500).i64(600);   // openMarketVal, openCash, withdrawCash, freezeCash
    b.i64(100000).i64(30000).i64(20000).i64(-5000); // base cash, todayBuy, todaySell, todayWithdraw
    return b;
}

// Tradeable quantity is written as half the quantity, so 2000 gives 1000. The fixed part after the
// two texts is 84 bytes, so entry("00005", "HSBC") is 1+5+1+4+84 = 95 bytes.
KLWireBuilder entry(const std::string& code, const std::string& name, int64_t quantity = 2000) {
    KLWireBuilder b;
    b.str(code).str(name).i64(quantity).i64(quantity / 2);
    b.i64(20000000).i64(5000000);                // totalCost, totalSales
    b.i64(300).i64(1234500).i64(100).i64(-2000); // today bought / sold quantity and value
    b.i64(18000000).u32(9500).leDouble(0.25);    // lastDayValue, nominalPrice, marginRatio
    return b;
}

KLPositionRef position(const QString& code, int64_t quantity) {
    auto p = std::make_shared<KLPosition>();
    p->setCode(code);
    p->setQuantity(quantity);
    return p;
}

QStringList codes(const QList<KLPositionRef>& positions) {
    QStringList out;
    for (const auto& p : positions)
        out.append(p->code());
    return out;
}

class AccountRecordTest : public testing::Test {
protected:
    // One listed stock, 00700, lets decoding fill an empty name from the list.
    void SetUp() override {
        auto list = std::make_shared<KLStockList>();
        auto listed = std::make_shared<KLStock>();
        listed->setCode("00700");
        listed->setName("腾讯控股");
        list->stocks.insert("00700", listed);
        KLDataCenter::defaultCenter()->setStockList(list);
    }
    // Clearing the list keeps this fake list out of later tests in the same process.
    void TearDown() override { KLDataCenter::defaultCenter()->setStockList(nullptr); }
};

TEST_F(AccountRecordTest, DecodesFieldsEntriesAndLittleEndianFactors) {
    KLWireBuilder body = header();
    // Three entries: one named, one unnamed with a listed code, and one unnamed with an unlisted
    // code.
    body.u32(3).append(entry("00005", "HSBC")).append(entry("00700", "")).append(entry("09999", ""));
    util_byteios r = body.reader();
    QList<KLPositionRef> positions;
    const auto rec = KLAccountRecord::decode(r, positions);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->userState, 4);
    EXPECT_EQ(rec->accountType, 1);
    EXPECT_EQ(rec->loanOrMta, 250000);
    EXPECT_EQ(rec->cashFactor, 1.5);
    EXPECT_EQ(rec->positionFactor, 0.75);
    EXPECT_EQ(rec->withdrawCash, -500);
    EXPECT_EQ(rec->baseCash, 100000);
    EXPECT_EQ(rec->todayWithdraw, -5000);

    ASSERT_EQ(positions.size(), 3);
    const KLPositionRef& p = positions[0];
    EXPECT_EQ(p->code(), "00005");
    EXPECT_EQ(p->name(), "HSBC");
    EXPECT_EQ(p->quantity(), 2000);
    EXPECT_EQ(p->quantityTradeable(), 1000);
    EXPECT_DOUBLE_EQ(p->totalCost(), 20000);
    EXPECT_DOUBLE_EQ(p->totalSales(), 5000);
    EXPECT_EQ(p->todayBuyQuantity(), 300);
    // Values are scaled by 1/1000 (1234500 becomes 1234.5 and -2000 becomes -2), while the u32
    // nominal price comes back unscaled as 9500.
    EXPECT_DOUBLE_EQ(p->todayBuyValue(), 1234.5);
    EXPECT_EQ(p->todaySellQuantity(), 100);
    EXPECT_DOUBLE_EQ(p->todaySellValue(), -2);
    EXPECT_DOUBLE_EQ(p->lastDayValue(), 18000);
    EXPECT_EQ(p->nominalPrice(), 9500);
    EXPECT_EQ(p->marginRatio(), 0.25);
    // An empty name is taken from the stock list; an unlisted code stays without one.
    EXPECT_EQ(positions[1]->name(), "腾讯控股");
    EXPECT_TRUE(positions[2]->name().isEmpty());
}

TEST_F(AccountRecordTest, RecordCutBeforeOrAtTheCountYieldsNothing) {
    KLWireBuilder body = header();
    body.u32(1).append(entry("00005", "HSBC"));
    // n runs from 0 to 101. Every cut that leaves the header or the count incomplete must fail
    // with no positions added, including a count missing only its last byte.
    for (size_t n = 0; n < kHeaderSize + 4; ++n) {
        util_byteios r = body.reader(long(n));
        QList<KLPositionRef> positions;
        EXPECT_FALSE(KLAccountRecord::decode(r, positions)) << n;
        EXPECT_TRUE(positions.isEmpty());
    }
}

TEST_F(AccountRecordTest, EntryCutShortEndsTheListButKeepsTheRecord) {
    KLWireBuilder body = header();
    body.u32(3).append(entry("00005", "HSBC")).append(entry("00700", "Tencent"));
    // 98 header bytes, 4 count bytes and 95 entry bytes make firstEnd 197. The body ends at 295,
    // after a 98-byte second entry.
    const size_t firstEnd = kHeaderSize + 4 + entry("00005", "HSBC").size();
    // Every cut inside the second entry (and the missing third) keeps exactly the first.
    for (size_t n = firstEnd; n <= body.size(); ++n) {
        util_byteios r = body.reader(long(n));
        QList<KLPositionRef> positions;
        const auto rec = KLAccountRecord::decode(r, positions);
        ASSERT_TRUE(rec) << n;
        // The count claims three entries, so even the full body ends early. The record still
        // decodes, with the two entries that are complete.
        const qsizetype expected = n == body.size() ? 2 : 1;
        EXPECT_EQ(positions.size(), expected) << n;
    }
}

TEST_F(AccountRecordTest, ApplySetsFieldsCashAndMta) {
    KLWireBuilder body = header(1);
    body.u32(0);
    util_byteios r = body.reader();
    QList<KLPositionRef> positions;
    const auto rec = KLAccountRecord::decode(r, positions);
    ASSERT_TRUE(rec);

    KLUser user;
    user.applyAccountRecord(*rec, positions, false);
    EXPECT_DOUBLE_EQ(user.cash(), 85.0); // (20000 + 100000 - 5000 - 30000) / 1000
    EXPECT_EQ(user.accountType(), 1);
    EXPECT_EQ(user.userState(), 4);
    // The text is the label the user gives for state 4.
    EXPECT_EQ(user.accountStateString(), "禁止交易");
    EXPECT_DOUBLE_EQ(user.loanOrMta(), 250.0);
    // With account type 1, mta follows loanOrMta.
    EXPECT_DOUBLE_EQ(user.mta(), 250.0);
    EXPECT_EQ(user.cashFactor(), 1.5);
    EXPECT_EQ(user.positionFactor(), 0.75);
    EXPECT_DOUBLE_EQ(user.openMarketVal(), 300.0);
    EXPECT_DOUBLE_EQ(user.openCash(), 400.0);
    EXPECT_DOUBLE_EQ(user.withdrawCash(), -0.5);
    EXPECT_DOUBLE_EQ(user.freezeCash(), 0.6);
    EXPECT_DOUBLE_EQ(user.todayBuy(), 30.0);
    EXPECT_DOUBLE_EQ(user.todaySell(), 20.0);
    EXPECT_DOUBLE_EQ(user.todayWithdraw(), -5.0);
    // The record leaves the derived values for the next price update.
    EXPECT_EQ(user.puchasingPower(), 0);
    EXPECT_EQ(user.balance(), 0);

    // Only the type changes. Type 0 zeroes mta but leaves loanOrMta at its decoded value.
    KLAccountRecord cashAccount = *rec;
    cashAccount.accountType = 0;
    user.applyAccountRecord(cashAccount, {}, false);
    EXPECT_EQ(user.mta(), 0);
    EXPECT_DOUBLE_EQ(user.loanOrMta(), 250.0);
}

TEST_F(AccountRecordTest, ReplyReplacesAndPushMergesPositions) {
    KLUser user;
    const KLAccountRecord rec;
    // With the push flag false, the list is replaced and comes back sorted by code, so 00700,
    // 00005, 00388 become 00005, 00388, 00700.
    user.applyAccountRecord(rec, {position("00700", 1), position("00005", 2), position("00388", 3)}, false);
    EXPECT_EQ(codes(user.positions()), QStringList({"00005", "00388", "00700"}));

    // A push replaces the same code, adds a new one, keeps the rest, and sorts by code.
    const KLPositionRef replacement = position("00388", 30);
    user.applyAccountRecord(rec, {position("00001", 9), replacement}, true);
    const QList<KLPositionRef> merged = user.positions();
    EXPECT_EQ(codes(merged), QStringList({"00001", "00005", "00388", "00700"}));
    // Pointer equality shows the pushed object itself is stored, not a copy of its values.
    EXPECT_EQ(merged[2], replacement);

    // An empty push changes nothing, while an empty reply clears every position.
    user.applyAccountRecord(rec, {}, true);
    EXPECT_EQ(user.positions().size(), 4);
    user.applyAccountRecord(rec, {}, false);
    EXPECT_TRUE(user.positions().isEmpty());
}

} // namespace
