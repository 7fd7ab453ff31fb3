// What the trade connection sends for orders, and how it treats the replies.
#include "model/KLUser.h"
#include "protocol/kv_packer.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "support/captured_requests.h"
#include "support/kl_test_util.h"
#include "trade/KLErrorTable.h"
#include "trade/KLOrderCommands.h"
#include "trade/KLTradeSocket.h"

#include <QDateTime>

namespace {

// Each test gets a fresh user with ID 4242 in the default data center and an error table holding
// codes 7 and 12. The connection fixture is built only after that table has been saved, because
// the connection reads the table when it is made.
class OrderRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        user = std::make_shared<KLUser>();
        user->setUserID(4242);
        KLDataCenter::defaultCenter()->setUser(user);
        // An error table on disk, read by the connection when it is made.
        KLErrorTable::save({{"7", {{"zh", "七"}, {"hk", "七"}, {"en", "Seven"}}},
                            {"12", {{"zh", "十二"}, {"hk", "十二"}, {"en", "Twelve"}}}},
                           KLTradeSocket::errorTablePath());
        // If this were built before the save, the lookups that expect "Seven" and "Twelve" would
        // have no table to read.
        f = std::make_unique<KLConnectionFixture<KLTradeSocket>>();
    }

    // Decodes one reply body with the given header serial on the connection's queue.
    void reply(uint16_t command, const std::vector<uint8_t>& body, uint32_t serial = 0) {
        f->receive(command, body, serial);
    }

    // This is the same object the data center holds, so tests can read back what the connection
    // changed through it: the order password, the order list and the error messages.
    KLUserRef user;
    // A pointer, so that SetUp can create the fixture after the error table is on disk.
    std::unique_ptr<KLConnectionFixture<KLTradeSocket>> f;
};

// Writes the low `bytes` bytes of v with the most significant first. For example be(0x0107, 2)
// gives {0x01, 0x07}, and higher bytes are dropped, so be(258, 1) gives {0x02}.
std::vector<uint8_t> be(uint64_t v, int bytes) {
    std::vector<uint8_t> out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// The left operand is taken by value, so chaining bodies with + never changes the pieces it joins.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// With a null order and action 0, one request goes out on 2213. Its fields read in this order: a
// u32, the user ID, the order ID, the action byte and the all flag.
TEST_F(OrderRequestsTest, SettingActionForEveryOrderSendsTheAllFlag) {
    f->run([](KLTradeSocket& c) { c.orderSettingOrderOrAll(nullptr, 0); });
    const auto sent = f->connection->take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.command, 2213);
    util_byteios r = sent[0].reader();
    uint32_t sec = 0;
    // The starting values differ from the expected ones, so a field that was never read cannot
    // pass by chance.
    uint64_t userID = 0, orderID = 1;
    uint8_t action = 9, all = 0;
    r.read_u32(sec).read_u64(userID).read_u64(orderID).read_u8(action).read_u8(all);
    // ok turns false if the body is shorter than the five fields.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(userID, 4242u);
    EXPECT_EQ(orderID, 0u);
    EXPECT_EQ(action, 0);
    EXPECT_EQ(all, 1);
}

// A conditional order that already has an ID goes out on 2242. Its expiry is rounded up to a whole
// UTC day: 1700000000 / 86400 = 19675.93, which rounds up to 19676, and 19676 × 86400 =
// 1700006400.
TEST_F(OrderRequestsTest, ChangingAConditionalOrderRoundsItsExpiryToTheNextUtcDay) {
    auto order = std::make_shared<KLOrder>();
    order->setOrderID(77);
    order->setTriggerOrder(true);
    order->setTriggerPrice(3250);
    order->setTriggerExpired(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)); // 2023-11-14 22:13
    order->setQuantity(100);
    order->setPrice(3300);
    f->run([&](KLTradeSocket& c) { c.orderMake(order); }); // a placed order is changed, not placed again
    const auto sent = f->connection->take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].head.command, 2242);
    util_byteios r = sent[0].reader();
    uint32_t sec = 0, trigger = 0;
    uint64_t userID = 0, orderID = 0, expiry = 0;
    // notBigger is never checked, but it sits between the order ID and the trigger price, so it
    // has to be read to reach them.
    uint8_t notBigger = 9;
    r.read_u32(sec).read_u64(userID).read_u64(orderID).read_u8(notBigger).read_u32(trigger).read_u64(expiry);
    EXPECT_EQ(orderID, 77u);
    EXPECT_EQ(trigger, 3250u);
    EXPECT_EQ(expiry, 1700006400u); // 2023-11-15 00:00 UTC
}

TEST_F(OrderRequestsTest, PasswordRefusalLooksUpTheLowByteAndForgetsThePassword) {
    KLNotificationRecorder rec({kKLNotifyOrderPasswordResponse});
    f->run([](KLTradeSocket& c) { c.orderPassowrd(QStringLiteral("123456")); });
    // The password is stored as soon as the request is sent, before any reply arrives.
    EXPECT_EQ(user->orderPassword(), QStringLiteral("123456"));
    // The reply is result 255, eight zero bytes, then the u16 code 0x0107. Only its low byte, 7,
    // is looked up in the table.
    reply(2006, std::vector<uint8_t>{255} + be(0, 8) + be(0x0107, 2));
    ASSERT_TRUE(rec.waitFor(kKLNotifyOrderPasswordResponse));
    const QVariantMap info = rec.named(kKLNotifyOrderPasswordResponse).front().userInfo;
    EXPECT_EQ(info.value(kKLResponseResultCode).toInt(), 255);
    EXPECT_EQ(info.value(kKLResponseErrorMessage).toString(), QStringLiteral("Seven"));
    // After the refusal the stored password is a null QString, not merely an empty one.
    EXPECT_TRUE(user->orderPassword().isNull());
}

TEST_F(OrderRequestsTest, SettingReplyIsHandledOnceAndOnlyForAPendingRequest) {
    auto order = std::make_shared<KLOrder>();
    order->setOrderID(5);
    uint32_t serial = 0;
    f->run([&](KLTradeSocket& c) {
        c.orderSettingOrderOrAll(order, 1);
        // The request just sent is the only pending command, so the first key is its serial. If
        // the map were empty, value(0) would give 0.
        serial = c.commands().keys().value(0);
    });
    KLNotificationRecorder rec({kKLNotifyOrderSettingResponse});
    // The refusal body is result 255, two u64 fields, then code 12.
    const auto refusal = std::vector<uint8_t>{255} + be(0, 8) + be(0, 8) + be(12, 2);
    // This serial matches no pending command, so the reply must be dropped without a notification.
    reply(2213, refusal, serial + 1000); // no such request
    reply(2213, refusal, serial);
    // This copy arrives after the command was already handled, so a second notification would fail
    // the count of 1.
    reply(2213, refusal, serial); // the same reply again
    ASSERT_TRUE(rec.waitFor(kKLNotifyOrderSettingResponse));
    // Waiting lets any stray second notification arrive before the count is taken.
    klDrainMain(100);
    EXPECT_EQ(rec.count(kKLNotifyOrderSettingResponse), 1);
    const auto command = rec.named(kKLNotifyOrderSettingResponse)
                             .front()
                             .userInfo.value("KLCommand")
                             .value<KLOrderSettingCommandRef>();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->errorMessage, QStringLiteral("Twelve"));
    EXPECT_EQ(order->errorMessage(), QStringLiteral("Twelve"));
    // The handled command has been removed from the pending commands.
    f->run([](KLTradeSocket& c) { EXPECT_TRUE(c.commands().isEmpty()); });
}

// The table holds only codes 7 and 12, so code 77 has no text. The message must still be non-empty
// and must contain the number.
TEST_F(OrderRequestsTest, ARefusalWithACodeTheTableLacksIsStillAFailure) {
    auto order = std::make_shared<KLOrder>();
    order->setOrderID(6);
    uint32_t serial = 0;
    f->run([&](KLTradeSocket& c) {
        c.orderSettingOrderOrAll(order, 1);
        serial = c.commands().keys().value(0);
    });
    KLNotificationRecorder rec({kKLNotifyOrderSettingResponse});
    reply(2213, std::vector<uint8_t>{255} + be(0, 8) + be(0, 8) + be(77, 2), serial);
    ASSERT_TRUE(rec.waitFor(kKLNotifyOrderSettingResponse));
    const auto command = rec.all().front().userInfo.value("KLCommand").value<KLOrderSettingCommandRef>();
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->errorMessage.isEmpty()) << "an empty text reads as success";
    EXPECT_TRUE(command->errorMessage.contains(QStringLiteral("77")));
}

TEST_F(OrderRequestsTest, AThreePageListChangesTheUserOnce) {
    KLNotificationRecorder rec({kKLNotifyOrderTodayResponsed});
    f->run([](KLTradeSocket& c) { c.orderList(0); });
    const auto orderRecord = [](uint64_t id, uint8_t status) {
        // Each record is the order ID, a run of fixed bytes, price 3250, quantity 100 and further
        // fixed fields. The status byte is the only part that varies between records.
        std::vector<uint8_t> b = be(id, 8) + std::vector<uint8_t>{0, 0, 5, '0', '0', '7', '0', '0', 0} +
                                 be(3250, 4) + be(100, 8) + be(0, 8) + std::vector<uint8_t>{1, status} +
                                 be(1700000000, 8) + be(0, 8) + be(0, 2);
        return b;
    };
    const auto page = [&](uint32_t next, std::vector<std::pair<uint64_t, uint8_t>> records) {
        // A page is result byte 0, a u64, the next cursor as a u32, the record count as a u32,
        // then the records.
        std::vector<uint8_t> b = std::vector<uint8_t>{0} + be(0, 8) + be(next, 4) + be(records.size(), 4);
        for (auto [id, status] : records)
            b = b + orderRecord(id, status);
        return b;
    };
    reply(2201, page(7, {{1, 0}, {2, 3}})); // a deleted order is left out
    reply(2201, page(9, {{3, 1}}));
    klDrainMain(50);
    // After two pages nothing has been posted yet; the user is only changed at the last page.
    EXPECT_EQ(rec.count(kKLNotifyOrderTodayResponsed), 0);
    // A next cursor of 0xFFFFFFFF ends the list.
    reply(2201, page(0xFFFFFFFF, {{4, 2}}));
    ASSERT_TRUE(rec.waitFor(kKLNotifyOrderTodayResponsed));
    klDrainMain(50);
    EXPECT_EQ(rec.count(kKLNotifyOrderTodayResponsed), 1);
    std::vector<uint64_t> ids;
    for (const KLOrderRef& o : user->orders())
        ids.push_back(o->orderID());
    // Order 2 had status 3 and is left out. The remaining orders keep their order across the
    // pages.
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 3, 4}));
    // The pages were asked for with the cursors the server handed out.
    std::vector<uint32_t> cursors;
    // There are exactly three requests: the first from orderList(0), then one after each page that
    // carried a cursor. No request follows the page that ended the list.
    for (const auto& request : f->connection->take()) {
        util_byteios r = request.reader();
        uint32_t sec = 0, cursor = 0;
        uint64_t id = 0;
        r.read_u32(sec).read_u64(id).read_u32(cursor);
        cursors.push_back(cursor);
    }
    EXPECT_EQ(cursors, (std::vector<uint32_t>{0, 7, 9}));
}
