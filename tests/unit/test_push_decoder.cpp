// Notices pushed on 1005/2005/3005, decoded by the service itself.
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "protocol/kv_packer.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/kl_test_util.h"

#include <gtest/gtest.h>

namespace {

// Decodes one push body (category, kind, nested body) on the service queue.
void push(uint8_t category, uint8_t kind, const std::vector<uint8_t>& nested, int32_t declared = -1) {
    std::vector<uint8_t> body = {category, kind};
    const uint32_t length = declared < 0 ? uint32_t(nested.size()) : uint32_t(declared);
    body.insert(body.end(),
                {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
    body.insert(body.end(), nested.begin(), nested.end());
    KLTradeService* service = KLTradeService::tradeService();
    // sync waits for the lambda to finish, so the body and packer captured by reference stay alive
    // while it runs.
    service->queue()->sync([&] {
        kv_packer packer;
        packer.init(0, uint32_t(body.size()));
        // The body is copied into the packer's own receive buffer and the reader is set over it,
        // so the decoder sees what a decoded packet would give it.
        memcpy(packer.recv_buf, body.data(), body.size());
        packer.reader.reset(packer.recv_buf, uint32_t(body.size()));
        packer.recv_head.command = 1005;
        service->pushNotificationDecode(&packer);
    });
}

} // namespace

TEST(PushDecoder, MarketStateTexts) {
    KLNotificationRecorder rec({kKLNotifyMarketStatus});
    // Category 0, kind 2 carries one state byte. State 3 has its own text; state 9 gets a fallback
    // text with the number appended.
    push(0, 2, {3});
    push(0, 2, {9});
    ASSERT_TRUE(rec.waitFor(kKLNotifyMarketStatus, 2));
    const auto seen = rec.named(kKLNotifyMarketStatus);
    EXPECT_EQ(seen[0].userInfo.value("Message").toString(), QStringLiteral("MarketStatus3"));
    EXPECT_EQ(seen[1].userInfo.value("Message").toString(), QStringLiteral("未知状态9"));
    // The data center keeps the last state it received.
    EXPECT_EQ(KLDataCenter::defaultCenter()->marketState(), 9);
}

TEST(PushDecoder, TipsCountMapsTypeToCount) {
    KLNotificationRecorder rec({kKLNotifyTipsCount});
    // The nested body is a u16 count of 2, then (type, count) u16 pairs: (7, 3) and (9, 1).
    push(1, 0, {0, 2, 0, 7, 0, 3, 0, 9, 0, 1});
    push(1, 1, {0, 0}); // other kinds of category 1 are ignored
    ASSERT_TRUE(rec.waitFor(kKLNotifyTipsCount));
    // Waiting lets a notification from the ignored push show up before the count is taken.
    klDrainMain(50);
    ASSERT_EQ(rec.count(kKLNotifyTipsCount), 1);
    const QVariantMap tips = rec.named(kKLNotifyTipsCount).front().userInfo;
    EXPECT_EQ(tips.value("7").toInt(), 3);
    EXPECT_EQ(tips.value("9").toInt(), 1);
}

TEST(PushDecoder, UserStateAndTradingPasswordReachTheUser) {
    auto user = std::make_shared<KLUser>();
    KLDataCenter::defaultCenter()->setUser(user);
    KLNotificationRecorder rec({kKLNotifyOrderPasswordRequest});
    // Kind 6 sets the user state from its byte, and kind 5 with byte 1 marks the trade password as
    // set.
    push(0, 6, {4});
    push(0, 5, {1});
    ASSERT_TRUE(rec.waitFor(kKLNotifyOrderPasswordRequest));
    EXPECT_EQ(user->userState(), 4);
    EXPECT_TRUE(user->hasTradePassword());
}

TEST(PushDecoder, ForcedLogoutLogsOutAndPasswordNoticeDoesNot) {
    KLNotificationRecorder rec({kKLNotifySessionForceQuit, kKLNotifyNetworkStatus});
    // Kind 4 forces a quit with a password-change message but leaves the network status alone.
    push(0, 4, {});
    ASSERT_TRUE(rec.waitFor(kKLNotifySessionForceQuit));
    klDrainMain(50);
    EXPECT_EQ(rec.count(kKLNotifyNetworkStatus), 0);
    EXPECT_TRUE(rec.named(kKLNotifySessionForceQuit)
                    .front()
                    .userInfo.value(kKLResponseErrorMessage)
                    .toString()
                    .startsWith(QStringLiteral("您的登录密码已修改")));

    // Clearing stops the first notice from counting toward the second case.
    rec.clear();
    // Kind 0 forces a quit and also posts network status 3.
    push(0, 0, {});
    ASSERT_TRUE(rec.waitFor(kKLNotifySessionForceQuit));
    ASSERT_TRUE(rec.waitFor(kKLNotifyNetworkStatus));
    EXPECT_EQ(rec.named(kKLNotifyNetworkStatus).front().userInfo.value("Status").toInt(), 3);
    EXPECT_TRUE(rec.named(kKLNotifySessionForceQuit)
                    .front()
                    .userInfo.value(kKLResponseErrorMessage)
                    .toString()
                    .startsWith(QStringLiteral("您的帐户已在别处登录")));
}

TEST(PushDecoder, MalformedPushesChangeNothing) {
    KLNotificationRecorder rec({kKLNotifyMarketStatus, kKLNotifyTipsCount});
    // Declared length 2 against one byte present.
    push(0, 2, {5}, 2);             // nested length beyond the body
    push(0, 2, {}, 0);              // state missing
    push(1, 0, {0, 2, 0, 7, 0, 3}); // two tips announced, one present
    push(2, 2, {5});                // unknown category
    klDrainMain(100);
    // None of the four pushes posts anything.
    EXPECT_TRUE(rec.all().empty());
}
