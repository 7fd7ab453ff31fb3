// The service's read path: framing across reads, skipping what cannot be opened, routing.
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "protocol/kv_keys.h"
#include "protocol/srv_codec.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/kl_test_util.h"
#include "trade/KLTradeSocket.h"

#include <gtest/gtest.h>

namespace {

// Returns a key with every byte set to fill, giving repeatable, distinct keys.
kv_key key(uint8_t fill) {
    kv_key k;
    k.fill(fill);
    return k;
}

// Pushes and replies framed by a server that shares the client's keys.
class ReadPathTest : public ::testing::Test {
protected:
    // Keys are reset on the service's own queue so the change does not race with that queue's
    // work. The server then copies the same key set, so whatever it encodes the client can open.
    void SetUp() override {
        service = KLTradeService::tradeService();
        service->queue()->sync([] {
            kv_client_keys() = kv_key_set{};
            set_ses_key(key(0x41).data());
        });
        server.keys = kv_client_keys();
    }

    // Encodes a 1005 reply whose seven-byte body ends in state; the tests expect it to surface as
    // a market status message "MarketStatus" followed by the state.
    QByteArray marketState(uint8_t state) {
        const uint8_t body[] = {0, 2, 0, 0, 0, 1, state};
        std::vector<uint8_t> out;
        server.encode_reply(1005, 0, body, sizeof body, out);
        return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
    }

    // Delivers bytes as one read on the session socket, run synchronously on the service queue so
    // the read is fully handled before the test checks anything.
    void feed(const QByteArray& bytes) {
        service->queue()->sync([&] { service->socketDidReadData(service->sessionSocket(), bytes, 0); });
    }

    QStringList messages() {
        QStringList out;
        for (const auto& n : recorder.named(kKLNotifyMarketStatus))
            out << n.userInfo.value(QStringLiteral("Message")).toString();
        return out;
    }

    KLTradeService* service = nullptr;
    srv_codec server;
    // Constructed with the fixture, so it records market status notifications from every feed in
    // the test.
    KLNotificationRecorder recorder{{kKLNotifyMarketStatus}};
};

} // namespace

TEST_F(ReadPathTest, TwoPacketsInOneReadArriveInOrder) {
    feed(marketState(1) + marketState(2));
    ASSERT_TRUE(recorder.waitFor(kKLNotifyMarketStatus, 2));
    EXPECT_EQ(messages(), (QStringList{"MarketStatus1", "MarketStatus2"}));
}

TEST_F(ReadPathTest, SplitPacketIsDecodedWhenTheRestArrives) {
    const QByteArray packet = marketState(3);
    // Splits after 1 byte, at 20, 32 and 40, and one byte short of the end; in each case nothing
    // may be posted until the remainder arrives.
    for (int split : {1, 20, 32, 40, int(packet.size()) - 1}) {
        recorder.clear();
        feed(packet.left(split));
        // Lets the main thread run its pending events, so a notification wrongly posted for the
        // partial packet would be counted.
        klDrainMain(30);
        EXPECT_EQ(recorder.count(kKLNotifyMarketStatus), 0) << split;
        feed(packet.mid(split));
        ASSERT_TRUE(recorder.waitFor(kKLNotifyMarketStatus)) << split;
        EXPECT_EQ(messages(), QStringList{"MarketStatus3"});
    }
}

// While a fragment is pending, "KV" bytes at the start of the next read must be treated as its
// continuation, not as a new packet.
TEST_F(ReadPathTest, ContinuationThatBeginsWithKVStillCompletesTheFragment) {
    // Find an encrypted packet with "KV" somewhere in its body, and split the read right there.
    QByteArray packet;
    int at = -1;
    // Each attempt shifts the 200 entry values by multiples of 7919, changing the ciphertext until
    // one holds "KV" past offset 32; 100000 attempts bound the search.
    for (int attempt = 0; attempt < 100000 && at < 0; ++attempt) {
        std::vector<uint8_t> body = {1, 0, 0, 0, 0, 0};
        uint16_t count = 200;
        body.push_back(uint8_t(count >> 8));
        body.push_back(uint8_t(count));
        for (int i = 0; i < count; ++i) {
            const int v = attempt * 7919 + i;
            body.insert(body.end(), {uint8_t(i >> 8), uint8_t(i), uint8_t(v >> 8), uint8_t(v)});
        }
        // Bytes 2 to 5 hold, big-endian, the length of everything after the first six bytes.
        const uint32_t nested = uint32_t(body.size() - 6);
        body[2] = uint8_t(nested >> 24);
        body[3] = uint8_t(nested >> 16);
        body[4] = uint8_t(nested >> 8);
        body[5] = uint8_t(nested);
        std::vector<uint8_t> out;
        server.encode_reply(1005, 0, body.data(), uint32_t(body.size()), out);
        packet = QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
        const int found = int(packet.indexOf("KV", 32));
        if (found > 32) at = found;
    }
    ASSERT_GT(at, 32);
    KLNotificationRecorder tips({kKLNotifyTipsCount});
    feed(packet.left(at));
    feed(packet.mid(at));
    // The body decodes to a tips-count notification with one user-info entry per written pair, so
    // 200.
    ASSERT_TRUE(tips.waitFor(kKLNotifyTipsCount));
    EXPECT_EQ(tips.named(kKLNotifyTipsCount).front().userInfo.size(), 200);
}

// Flipping a bit at offset 40 stops the middle packet from opening; the reader must skip that
// packet alone and still deliver both neighbours.
TEST_F(ReadPathTest, PacketThatNoKeyOpensIsSkippedAlone) {
    QByteArray corrupt = marketState(5);
    corrupt[40] = char(corrupt[40] ^ 0x01);
    feed(marketState(4) + corrupt + marketState(6));
    ASSERT_TRUE(recorder.waitFor(kKLNotifyMarketStatus, 2));
    klDrainMain(50);
    EXPECT_EQ(messages(), (QStringList{"MarketStatus4", "MarketStatus6"}));
}

// Forty 'x' bytes where a header should begin: the first packet is delivered, and the valid packet
// behind the garbage is dropped with it.
TEST_F(ReadPathTest, BadMagicDropsTheRestOfTheRead) {
    QByteArray garbage(40, 'x');
    feed(marketState(1) + garbage + marketState(2));
    ASSERT_TRUE(recorder.waitFor(kKLNotifyMarketStatus, 1));
    klDrainMain(50);
    EXPECT_EQ(messages(), QStringList{"MarketStatus1"});
    // Nothing of the broken stream is kept for the next read.
    service->queue()->sync([&] { EXPECT_TRUE(service->sessionSocket()->remainData().isEmpty()); });
}

TEST_F(ReadPathTest, RemainderIsBoundedByTheLargestPacket) {
    // A header that claims more than any packet holds is not waited for.
    QByteArray packet = marketState(1);
    // Writes maxPacketSize big-endian into bytes 18 to 21; after that, none of the 200 bytes fed
    // may be kept waiting.
    const uint32_t huge = KLTradeService::maxPacketSize;
    packet[18] = char(huge >> 24);
    packet[19] = char(huge >> 16);
    packet[20] = char(huge >> 8);
    packet[21] = char(huge);
    feed(packet.left(200));
    service->queue()->sync([&] { EXPECT_TRUE(service->sessionSocket()->remainData().isEmpty()); });

    // An honest fragment is kept.
    feed(marketState(2).left(50));
    service->queue()->sync([&] { EXPECT_EQ(service->sessionSocket()->remainData().size(), 50); });
}

// In this table, 1005, 2005 and 3005 go to Push, and the rest of 3001 to 3999 go to Market. 5001
// and above go to Quotation, and every other command checked, including 3000, 4000 and 5000, goes
// to Trade.
TEST(ReadPathRouting, CommandsGoToTheirConnection) {
    using R = KLTradeService::Route;
    const std::pair<uint16_t, R> table[] = {
        {1001, R::Trade}, {1005, R::Push},   {2005, R::Push},      {3005, R::Push},      {2999, R::Trade},
        {3000, R::Trade}, {3001, R::Market}, {3003, R::Market},    {3999, R::Market},    {4000, R::Trade},
        {4301, R::Trade}, {5000, R::Trade},  {5001, R::Quotation}, {5011, R::Quotation}, {6201, R::Quotation},
    };
    for (const auto& [command, route] : table)
        EXPECT_EQ(KLTradeService::routeForCommand(command), route) << command;
}
