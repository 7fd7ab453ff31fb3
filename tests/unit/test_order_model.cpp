// Trades, orders and positions: texts, flags, comparators, user actions, record decoders and the
// merges of pushed records.
#include "model/KLOrder.h"
#include "model/KLPosition.h"
#include "model/KLStockList.h"
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "support/kl_test_util.h"
#include "support/kl_wire_builder.h"
#include "trade/KLOrderRecord.h"

#include <gtest/gtest.h>

namespace {

// Uses UTC, so dates and comparisons do not depend on the machine's time zone.
QDateTime at(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Defaults to status 0 and a quantity of 1000, which the status and fill cases below count
// against.
KLOrderRef makeOrder(uint64_t id, int32_t status = 0, uint64_t quantity = 1000, uint64_t filled = 0) {
    auto o = std::make_shared<KLOrder>();
    o->setOrderID(id);
    o->setStatus(status);
    o->setQuantity(quantity);
    o->setSuccessQuantity(filled);
    return o;
}

// Reads the logged click count for a key from the data centre's log, or 0 if the key is absent.
// Tests compare before and after, so counts from earlier tests do not matter.
int clicks(uint16_t key) {
    for (const auto& [k, v] : KLDataCenter::defaultCenter()->logDic())
        if (k == key) return v.toInt();
    return 0;
}

// For plain orders, status 1 is split by the fill against the quantity of 1000: no fill, part
// fill, or a full fill, and 1200 counts as full too. Unknown statuses such as 7 and −1 share one
// text. Trigger orders take their text from the trigger state, and state 5 yields a null QString,
// not an empty one.
TEST(KLOrderModel, StatusTexts) {
    const struct {
        bool trigger;
        int32_t status;
        uint8_t triggerState;
        uint64_t filled;
        const char* text; // null: no text
    } cases[] = {
        {false, 0, 0, 0, "等待成交"},    {false, 1, 0, 0, "等待成交"},    {false, 1, 0, 400, "部分成交"},
        {false, 1, 0, 1000, "全部成交"}, {false, 1, 0, 1200, "全部成交"}, {false, 2, 0, 0, "已撤单"},
        {false, 3, 0, 0, "已删除"},      {false, 4, 0, 0, "下单失败"},    {false, 7, 0, 0, "未知状态"},
        {false, -1, 0, 0, "未知状态"},   {true, 1, 0, 0, "等待触发"},     {true, 0, 1, 0, "触发成功"},
        {true, 0, 2, 0, "触发失败"},     {true, 0, 3, 0, "已过期"},       {true, 0, 4, 0, "已删除"},
        {true, 0, 5, 0, nullptr},
    };
    for (const auto& c : cases) {
        KLOrderRef o = makeOrder(1, c.status, 1000, c.filled);
        o->setTriggerOrder(c.trigger);
        o->setTriggerState(c.triggerState);
        SCOPED_TRACE(testing::Message() << c.trigger << " " << c.status << " " << int(c.triggerState));
        if (c.text)
            EXPECT_EQ(o->statusText(), QString::fromUtf8(c.text));
        else
            EXPECT_TRUE(o->statusText().isNull());
    }
}

// Editable depends only on the status being 0 or 1, whatever the fill. Modifiable holds with no
// fill under any of these statuses, but with a partial fill only under status 1.
TEST(KLOrderModel, EditableAndModifiable) {
    const struct {
        int32_t status;
        uint64_t quantity, filled;
        bool editable, modifiable;
    } cases[] = {
        {0, 1000, 0, true, true},      {1, 1000, 400, true, true},   {1, 1000, 1000, true, false},
        {2, 1000, 0, false, true},     {2, 1000, 100, false, false}, {3, 1000, 0, false, true},
        {4, 1000, 1000, false, false},
    };
    for (const auto& c : cases) {
        const KLOrderRef o = makeOrder(1, c.status, c.quantity, c.filled);
        EXPECT_EQ(o->editable(), c.editable) << c.status << " " << c.filled;
        EXPECT_EQ(o->modifiable(), c.modifiable) << c.status << " " << c.filled;
    }
}

// The trigger price is in thousandths and drops trailing zeros; ≤ is used when not-bigger is set.
// The quantity appears, grouped, only on the order's own side, and the other side is empty.
TEST(KLOrderModel, DerivedTexts) {
    KLOrderRef o = makeOrder(1, 0, 12000);
    o->setCode("00700");
    o->setTriggerPrice(3250);
    o->setTriggerNotBigger(true);
    EXPECT_EQ(o->triggerDesc(), "≤ 3.25");
    o->setTriggerNotBigger(false);
    o->setTriggerPrice(3255);
    EXPECT_EQ(o->triggerDesc(), "≥ 3.255");
    EXPECT_EQ(o->symbol(), "00700.HK");
    EXPECT_EQ(o->directionString(), "买入");
    EXPECT_EQ(o->buyQuantity(), "12,000");
    EXPECT_EQ(o->sellQuantity(), "");
    o->setIsSell(true);
    EXPECT_EQ(o->directionString(), "卖出");
    EXPECT_EQ(o->sellQuantity(), "12,000");
    EXPECT_EQ(o->buyQuantity(), "");
}

// Trades are equal by trade id alone: different codes still compare equal, and the hash is the id.
// An object of another class is never equal.
TEST(KLOrderModel, EqualityHashAndComparators) {
    auto a = std::make_shared<KLTrade>();
    a->setTradeID(9);
    a->setCode("00005");
    auto b = std::make_shared<KLTrade>();
    b->setTradeID(9);
    b->setCode("00700");
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), 9u);
    KLStock stock;
    stock.setCode("00005");
    EXPECT_FALSE(a->isEqual(&stock));

    const KLOrderRef o1 = makeOrder(42), o2 = makeOrder(42), o3 = makeOrder(43);
    EXPECT_TRUE(o1->isEqual(o2.get()));
    EXPECT_FALSE(o1->isEqual(o3.get()));
    EXPECT_FALSE(o1->isEqual(a.get()));
    EXPECT_EQ(o3->hash(), 43u);

    a->setDate(at(100));
    b->setDate(at(200));
    EXPECT_EQ(a->compareDateAsc(*b), -1);
    EXPECT_EQ(a->compareDateDesc(*b), 1);
    EXPECT_EQ(a->compareDateAsc(*a), 0);

    // Status first; status 1 by fill rank; then date.
    const KLOrderRef waiting = makeOrder(1, 1, 1000, 0), part = makeOrder(2, 1, 1000, 10),
                     full = makeOrder(3, 1, 1000, 1000), cancelled = makeOrder(4, 2);
    // Within status 1 the rank is waiting, then part filled, then fully filled; full still sorts
    // before cancelled (status 2).
    EXPECT_EQ(part->compareStatus(*waiting), 1);
    EXPECT_EQ(part->compareStatus(*full), -1);
    EXPECT_EQ(full->compareStatus(*cancelled), -1);
    const KLOrderRef early = makeOrder(5, 1, 1000, 20), late = makeOrder(6, 1, 1000, 30);
    early->setDate(at(10));
    late->setDate(at(20));
    // With equal status and rank, the earlier date comes first.
    EXPECT_EQ(early->compareStatus(*late), -1);
    EXPECT_EQ(late->compareStatus(*early), 1);
}

// Installs a fresh user in the data centre before each test and removes it afterwards, because the
// order actions read the current user.
class OrderActionsTest : public testing::Test {
protected:
    void SetUp() override {
        user = std::make_shared<KLUser>();
        KLDataCenter::defaultCenter()->setUser(user);
    }
    void TearDown() override { KLDataCenter::defaultCenter()->setUser(nullptr); }
    KLUserRef user;
};

// Each action posts exactly one setting request carrying its Type code and the order itself, and
// counts one click key. The key splits cancel by status 0 against any other, splits activation by
// the enabled flag, and splits deleting a trigger order by whether a fired order id is set.
TEST_F(OrderActionsTest, SettingActionsPostTypeAndLogKey) {
    const struct {
        const char* name;
        std::function<void(KLOrder&)> setup, act;
        int type;
        uint16_t key;
    } cases[] = {
        {"cancel waiting", [](KLOrder&) {}, [](KLOrder& o) { o.onCancel(); }, 0, 14485},
        {"cancel other", [](KLOrder& o) { o.setStatus(1); }, [](KLOrder& o) { o.onCancel(); }, 0, 14496},
        {"deactivate", [](KLOrder& o) { o.setEnabled(true); }, [](KLOrder& o) { o.onActive(); }, 1, 14497},
        {"activate", [](KLOrder&) {}, [](KLOrder& o) { o.onActive(); }, 2, 14498},
        {"delete", [](KLOrder&) {}, [](KLOrder& o) { o.onDelete(); }, 3, 14505},
        {"delete fired trigger",
         [](KLOrder& o) {
             o.setTriggerOrder(true);
             o.setTriggerOrderID(5);
         },
         [](KLOrder& o) { o.onDelete(); }, 3, 24485},
        {"delete waiting trigger", [](KLOrder& o) { o.setTriggerOrder(true); },
         [](KLOrder& o) { o.onDelete(); }, 3, 24476},
        {"increase", [](KLOrder&) {}, [](KLOrder& o) { o.onPriceIncrease(); }, 4, 14475},
        {"decrease", [](KLOrder&) {}, [](KLOrder& o) { o.onPriceDecrease(); }, 5, 14476},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KLNotificationRecorder rec({kKLNotifyOrderSettingRequest});
        const KLOrderRef o = makeOrder(77);
        c.setup(*o);
        const int before = clicks(c.key);
        c.act(*o);
        ASSERT_EQ(rec.count(kKLNotifyOrderSettingRequest), 1);
        const QVariantMap info = rec.all().front().userInfo;
        EXPECT_EQ(info.value("Type").toInt(), c.type);
        EXPECT_EQ(info.value("KLTrade").value<KLOrderRef>(), o);
        EXPECT_EQ(clicks(c.key), before + 1);
    }
}

// Stepping the price of a locally changed order goes back to the server's values rather than
// stepping from 9800: the price becomes 9500 and the quantity 2000.
TEST_F(OrderActionsTest, PriceStepActionsRestoreServerValues) {
    const KLOrderRef o = makeOrder(77, 0, 3000);
    o->setOldPrice(9500);
    o->setOldQuantity(2000);
    o->setPrice(9800);
    o->onPriceDecrease();
    EXPECT_EQ(o->price(), 9500);
    EXPECT_EQ(o->quantity(), 2000u);
}

// With no order password stored, onEdit only posts a password request and counts key 24475. The
// edit request follows only when a password response with result code 0 is posted.
TEST_F(OrderActionsTest, EditWaitsForThePasswordAndPostsALockedCopy) {
    KLNotificationRecorder rec({kKLNotifyOrderPasswordRequest, kKLNotifyOrderEditRequest});
    const KLOrderRef o = makeOrder(77, 1, 3000, 100);
    o->setCode("00700");
    o->setName("Tencent");
    o->setUnit(100);
    o->setSpreadKey("3");
    o->setPrice(380200);
    o->setIsSell(true);
    o->setTriggerOrder(true);
    o->setTriggerPrice(370000);
    o->setTriggerNotBigger(true);
    o->setTriggerState(2);
    o->setTriggerOrderID(88);
    o->setTriggerDate(at(1000));
    o->setTriggerExpired(at(2000));
    o->setOrderType(1);
    o->setErrorMessage("x");
    const int before = clicks(24475);

    o->onEdit();
    EXPECT_EQ(rec.count(kKLNotifyOrderPasswordRequest), 1);
    EXPECT_EQ(rec.count(kKLNotifyOrderEditRequest), 0);
    EXPECT_EQ(clicks(24475), before + 1);
    // The post runs the observers before it returns, so the edit request can be counted right
    // after.
    KLNotificationCenter::defaultCenter().post(kKLNotifyOrderPasswordResponse, {},
                                               {{kKLResponseResultCode, 0}});
    ASSERT_EQ(rec.count(kKLNotifyOrderEditRequest), 1);

    const KLOrderRef edit =
        rec.named(kKLNotifyOrderEditRequest).front().userInfo.value("KLTrade").value<KLOrderRef>();
    ASSERT_TRUE(edit);
    // The edit request carries a new copy with code and direction locked, not the listed order
    // itself.
    EXPECT_NE(edit, o);
    EXPECT_TRUE(edit->codeLock());
    EXPECT_TRUE(edit->directionLock());
    EXPECT_EQ(edit->orderID(), 77u);
    EXPECT_EQ(edit->code(), "00700");
    EXPECT_EQ(edit->unit(), 100u);
    EXPECT_EQ(edit->spreadKey(), "3");
    EXPECT_EQ(edit->quantity(), 3000u);
    EXPECT_EQ(edit->price(), 380200);
    EXPECT_TRUE(edit->isSell());
    EXPECT_EQ(edit->status(), 1);
    EXPECT_TRUE(edit->triggerOrder());
    EXPECT_EQ(edit->triggerPrice(), 370000u);
    EXPECT_TRUE(edit->triggerNotBigger());
    EXPECT_EQ(edit->triggerState(), 2);
    EXPECT_EQ(edit->triggerOrderID(), 88u);
    EXPECT_EQ(edit->triggerDate(), at(1000));
    EXPECT_EQ(edit->triggerExpired(), at(2000));
    EXPECT_EQ(edit->orderType(), 1);
    // The fill count and the error message are not carried over, so the copy starts as a fresh
    // order.
    EXPECT_EQ(edit->successQuantity(), 0u); // not part of the copy
    EXPECT_TRUE(edit->errorMessage().isEmpty());

    // Known password: straight through, ordinary order key.
    user->setOrderPassword("1357");
    const KLOrderRef plain = makeOrder(78);
    const int plainBefore = clicks(14495);
    plain->onEdit();
    EXPECT_EQ(rec.count(kKLNotifyOrderEditRequest), 2);
    EXPECT_EQ(rec.count(kKLNotifyOrderPasswordRequest), 1);
    EXPECT_EQ(clicks(14495), plainBefore + 1);
}

TEST(KLPositionModel, PriceDrivesValueAndProfit) {
    KLPosition p;
    p.setQuantity(2000);
    p.setTotalCost(20000);
    p.setTotalSales(5000);
    p.setLastDayValue(18000);
    p.setTodayBuyValue(1000);
    // The value stays 0 until a price is set.
    EXPECT_EQ(p.value(), 0);
    p.setPrice(9500);
    // 2000 shares × 9.5 = 19000. The profit fits value + sales − cost: 19000 + 5000 − 20000 =
    // 4000. The day's profit fits 19000 − 18000 − 1000 = 0.
    EXPECT_DOUBLE_EQ(p.value(), 19000);
    EXPECT_DOUBLE_EQ(p.profit(), 4000);
    EXPECT_DOUBLE_EQ(p.todayProfit(), 0);
    EXPECT_EQ(p.price(), 9500);
}

TEST(KLPositionModel, DayTextsAndEquality) {
    KLPosition p;
    p.setCode("00005");
    p.setTodayBuyQuantity(300);
    p.setTodayBuyValue(1234.5);
    EXPECT_EQ(p.todayBuy(), "300@4.115");
    EXPECT_EQ(p.todaySell(), "0@0.000");
    EXPECT_TRUE(p.todayBuyString().isNull());
    p.setTodaySellValue(0.25);
    // The day's value is the sum of buy and sell values, 1234.5 + 0.25.
    EXPECT_FLOAT_EQ(p.todayValue(), 1234.75f);
    EXPECT_EQ(p.symbol(), "00005.HK");
    // The hash is the numeric value of the code, so 00005 gives 5.
    EXPECT_EQ(p.hash(), 5u);

    KLPosition same;
    same.setCode("00005");
    KLStock stock;
    stock.setCode("00005");
    EXPECT_TRUE(p.isEqual(&same));
    EXPECT_FALSE(p.isEqual(&stock));
}

// Selling a position posts an edit request straight away, with no password step. The order is for
// the whole holding at the position's price, takes unit and spread key from the listed stock, has
// id 0 as a new order, and counts key 4475.
TEST(KLPositionModel, SellPostsALockedOrderForTheWholeHolding) {
    auto list = std::make_shared<KLStockList>();
    auto listed = std::make_shared<KLStock>();
    listed->setCode("00388");
    listed->setUnit(100);
    listed->setSpreadKey("3");
    list->stocks.insert("00388", listed);
    KLDataCenter::defaultCenter()->setStockList(list);

    KLNotificationRecorder rec({kKLNotifyOrderEditRequest});
    KLPosition p;
    p.setCode("00388");
    p.setName("HKEX");
    p.setQuantity(500);
    p.setPrice(301400);
    const int before = clicks(4475);
    p.onSell();
    ASSERT_EQ(rec.count(kKLNotifyOrderEditRequest), 1);
    const KLOrderRef o = rec.all().front().userInfo.value("KLTrade").value<KLOrderRef>();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->quantity(), 500u);
    EXPECT_TRUE(o->isSell());
    EXPECT_TRUE(o->codeLock());
    EXPECT_TRUE(o->directionLock());
    EXPECT_EQ(o->code(), "00388");
    EXPECT_EQ(o->name(), "HKEX");
    EXPECT_EQ(o->price(), 301400);
    EXPECT_EQ(o->unit(), 100u);
    EXPECT_EQ(o->spreadKey(), "3");
    EXPECT_EQ(o->orderID(), 0u);
    EXPECT_EQ(clicks(4475), before + 1);
    // The stock list is cleared so later tests do not find 00388 listed.
    KLDataCenter::defaultCenter()->setStockList(nullptr);
}

// Records as the trade server writes them.
class RecordDecoderTest : public testing::Test {
protected:
    void SetUp() override {
        auto list = std::make_shared<KLStockList>();
        auto listed = std::make_shared<KLStock>();
        listed->setCode("00700");
        listed->setName("腾讯控股");
        listed->setUnit(100);
        listed->setSpreadKey("3");
        list->stocks.insert("00700", listed);
        KLDataCenter::defaultCenter()->setStockList(list);
    }
    void TearDown() override { KLDataCenter::defaultCenter()->setStockList(nullptr); }

    // Layout: u64 id, u8 side (1 reads as sell), u8, str code, str name, u32 price, u64 quantity,
    // u64 filled, u8 enabled, u8 status, u64 date in seconds, u64, u16 error.
    static KLWireBuilder orderRecord(const std::string& code, uint8_t status, uint16_t error) {
        KLWireBuilder b;
        b.u64(1001).u8(1).u8(9).str(code).str("wire name").u32(380200).u64(3000).u64(1200);
        b.u8(1).u8(status).u64(1700000000).u64(5).u16(error);
        return b;
    }
    // Layout: u64 id, u8 side, u8, u8 not-bigger, u32 trigger price, u64 expiry, u8 trigger state,
    // u64 fired order id, u64 fired date (0 when not fired), then code, name, u32 price, u64
    // quantity and u16 error.
    static KLWireBuilder triggerRecord(uint8_t notBigger, uint64_t firedAt) {
        KLWireBuilder b;
        b.u64(2002).u8(0).u8(9).u8(notBigger).u32(370000).u64(1700086400).u8(1).u64(3003).u64(firedAt);
        b.str("00700").str("wire name").u32(380000).u64(500).u16(0);
        return b;
    }
    // Layout: u64 order id, two u64, u64 trade id, u8 side, str code, str name, u32 price, u64
    // quantity, u64 date, u32 broker id and str broker name.
    static KLWireBuilder tradeRecord(const std::string& code) {
        KLWireBuilder b;
        b.u64(1001).u64(1).u64(2).u64(4004).u8(1).str(code).str("wire name").u32(380400).u64(400);
        b.u64(1700000100).u32(7788).str("Broker Ltd");
        return b;
    }

    std::vector<uint8_t> asked;
    // Records every code the decoder asks about, so tests can check when and how often the lookup
    // happens.
    KLErrorTextFn errorText = [this](uint8_t code) {
        asked.push_back(code);
        return QString("error %1").arg(code);
    };
};

TEST_F(RecordDecoderTest, OrderRecord) {
    const KLWireBuilder body = orderRecord("00700", 1, 0x0107);
    util_byteios r = body.reader();
    const KLOrderRef o = decodeOrderRecord(r, errorText);
    ASSERT_TRUE(o);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(o->orderID(), 1001u);
    EXPECT_TRUE(o->isSell());
    EXPECT_EQ(o->code(), "00700");
    EXPECT_EQ(o->name(), "腾讯控股");
    EXPECT_EQ(o->unit(), 100u);
    EXPECT_EQ(o->spreadKey(), "3");
    EXPECT_EQ(o->price(), 380200);
    // The old price and old quantity start equal to the received ones, which is what the change
    // limits and price-step actions measure against.
    EXPECT_EQ(o->oldPrice(), 380200u);
    EXPECT_EQ(o->quantity(), 3000u);
    EXPECT_EQ(o->oldQuantity(), 3000u);
    EXPECT_EQ(o->successQuantity(), 1200u);
    EXPECT_TRUE(o->enabled());
    EXPECT_EQ(o->status(), 1);
    EXPECT_EQ(o->date(), at(1700000000));
    EXPECT_FALSE(o->triggerOrder());
    // The wire error 0x0107 leads to exactly one lookup, with 7, and its text becomes the message.
    EXPECT_EQ(asked, std::vector<uint8_t>({7}));
    EXPECT_EQ(o->errorMessage(), "error 7");

    // Status as received up to 255; no error code leaves no message; unlisted code, no name.
    const KLWireBuilder other = orderRecord("09999", 200, 0);
    util_byteios r2 = other.reader();
    const KLOrderRef o2 = decodeOrderRecord(r2, errorText);
    ASSERT_TRUE(o2);
    // The status byte is kept as received, not mapped to a known status.
    EXPECT_EQ(o2->status(), 200);
    EXPECT_TRUE(o2->errorMessage().isEmpty());
    EXPECT_TRUE(o2->name().isEmpty());
    EXPECT_EQ(o2->unit(), 0u);
    // An error of 0 triggers no lookup at all, so the count stays at the one from the first
    // record.
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(RecordDecoderTest, TriggerRecord) {
    const struct {
        uint8_t notBigger;
        uint64_t firedAt;
    } cases[] = {{1, 0}, {2, 1700050000}, {0, 0}};
    for (const auto& c : cases) {
        const KLWireBuilder body = triggerRecord(c.notBigger, c.firedAt);
        util_byteios r = body.reader();
        const KLOrderRef o = decodeTriggerOrderRecord(r, errorText);
        ASSERT_TRUE(o);
        EXPECT_EQ(r.remaining(), 0u);
        // Only a not-bigger byte of exactly 1 sets the flag; 2 and 0 both leave it false.
        EXPECT_EQ(o->triggerNotBigger(), c.notBigger == 1);
        // A fired date of 0 leaves the trigger date invalid rather than at the epoch.
        EXPECT_EQ(o->triggerDate().isValid(), c.firedAt != 0);
        if (c.firedAt) {
            EXPECT_EQ(o->triggerDate(), at(qint64(c.firedAt)));
        }
        EXPECT_EQ(o->orderID(), 2002u);
        EXPECT_FALSE(o->isSell());
        EXPECT_EQ(o->triggerPrice(), 370000u);
        EXPECT_EQ(o->triggerExpired(), at(1700086400));
        EXPECT_EQ(o->triggerState(), 1);
        EXPECT_EQ(o->triggerOrderID(), 3003u);
        EXPECT_EQ(o->price(), 380000);
        EXPECT_EQ(o->quantity(), 500u);
        EXPECT_TRUE(o->triggerOrder());
        // The trigger layout has no enabled, status, old price or order date, so these keep their
        // defaults.
        EXPECT_FALSE(o->enabled());
        EXPECT_EQ(o->name(), "腾讯控股");
        EXPECT_EQ(o->status(), 0);
        EXPECT_EQ(o->oldPrice(), 0u);
        EXPECT_FALSE(o->date().isValid());
    }
}

TEST_F(RecordDecoderTest, TradeRecord) {
    const KLWireBuilder body = tradeRecord("00700");
    util_byteios r = body.reader();
    const KLTradeRef t = decodeTradeRecord(r);
    ASSERT_TRUE(t);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(t->orderID(), 1001u);
    EXPECT_EQ(t->tradeID(), 4004u);
    EXPECT_TRUE(t->isSell());
    EXPECT_EQ(t->name(), "腾讯控股");
    EXPECT_EQ(t->unit(), 100u);
    EXPECT_EQ(t->price(), 380400);
    EXPECT_EQ(t->quantity(), 400u);
    EXPECT_EQ(t->date(), at(1700000100));
    // The broker id arrives as a u32 and is kept as its decimal text.
    EXPECT_EQ(t->brokerID(), "7788");
    EXPECT_EQ(t->brokerName(), "Broker Ltd");
}

// Every prefix shorter than the full record must decode to null. No prefix ever leads to an error
// lookup, even though the order record carries error 3, so the message is only looked up once a
// whole record has been read.
TEST_F(RecordDecoderTest, CutShortRecordsYieldNothing) {
    const KLWireBuilder order = orderRecord("00700", 0, 3), trigger = triggerRecord(1, 0),
                        trade = tradeRecord("00700");
    for (size_t n = 0; n < order.size(); ++n) {
        util_byteios r = order.reader(long(n));
        EXPECT_FALSE(decodeOrderRecord(r, errorText)) << n;
    }
    for (size_t n = 0; n < trigger.size(); ++n) {
        util_byteios r = trigger.reader(long(n));
        EXPECT_FALSE(decodeTriggerOrderRecord(r, errorText)) << n;
    }
    for (size_t n = 0; n < trade.size(); ++n) {
        util_byteios r = trade.reader(long(n));
        EXPECT_FALSE(decodeTradeRecord(r)) << n;
    }
    EXPECT_TRUE(asked.empty());
}

TEST(RecordMerge, PushedOrders) {
    const KLOrderRef a = makeOrder(1), b = makeOrder(2), c = makeOrder(3);
    a->setDate(at(100));
    b->setDate(at(200));
    c->setDate(at(300));
    const KLOrderRef bUpdate = makeOrder(2, 1, 1000, 500), aDeleted = makeOrder(1, 3), fresh = makeOrder(4);
    bUpdate->setDate(at(200));
    fresh->setDate(at(250));
    const KLOrderRef absentDeleted = makeOrder(9, 3);
    // Updates replace the order with the same id, status 3 removes it, and status 3 for an unknown
    // id is ignored, while new ids are added. The result is sorted newest first: c (300), fresh
    // (250), bUpdate (200).
    const QList<KLOrderRef> merged = mergePushedOrders({c, b, a}, {bUpdate, aDeleted, fresh, absentDeleted});
    EXPECT_EQ(merged, QList<KLOrderRef>({c, fresh, bUpdate}));

    // Without dates the inserted one stays first: it went to the front before the stable sort.
    const QList<KLOrderRef> undated = mergePushedOrders({makeOrder(5), makeOrder(6)}, {makeOrder(7)});
    EXPECT_EQ(undated.front()->orderID(), 7u);
}

// Trigger state 4 removes a trigger and a deletion of an unknown id does nothing. An update
// replaces in place and a new trigger goes to the end, with no re-sorting.
TEST(RecordMerge, PushedTriggers) {
    const KLOrderRef a = makeOrder(1), b = makeOrder(2), c = makeOrder(3);
    const KLOrderRef bUpdate = makeOrder(2), aDeleted = makeOrder(1), absentDeleted = makeOrder(8),
                     fresh = makeOrder(9);
    aDeleted->setTriggerState(4);
    absentDeleted->setTriggerState(4);
    bUpdate->setTriggerState(1);
    EXPECT_EQ(mergePushedTriggers({a, b, c}, {bUpdate, aDeleted, absentDeleted, fresh}),
              QList<KLOrderRef>({bUpdate, c, fresh}));
    EXPECT_EQ(mergePushedTriggers({a, b}, {absentDeleted}), QList<KLOrderRef>({a, b}));
}

TEST(RecordMerge, PushedTradesAndSort) {
    auto trade = [](uint64_t id, qint64 when) {
        auto t = std::make_shared<KLTrade>();
        t->setTradeID(id);
        t->setDate(at(when));
        return t;
    };
    const KLTradeRef t1 = trade(1, 100), t2 = trade(2, 300), again = trade(1, 100), t3 = trade(3, 200);
    // again has t1's trade id and replaces it. The merged list is sorted oldest first: 100, 200,
    // 300.
    EXPECT_EQ(mergePushedTrades({t1, t2}, {t3, again}), QList<KLTradeRef>({again, t3, t2}));
    QList<KLTradeRef> pages = {t2, t3, t1};
    sortByDateAsc(pages);
    EXPECT_EQ(pages, QList<KLTradeRef>({t1, t3, t2}));
}

} // namespace
