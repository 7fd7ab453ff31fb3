// The connection base: serial numbers, the security counter and the keep-alive / key-update schedule.
#include "net/KLQueue.h"
#include "net/KLSocket.h"
#include "protocol/kv_keys.h"
#include "support/kl_test_util.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Only the connect callback records anything. `connected` is atomic because `klWaitFor` polls it
// from the test thread while the socket side sets it.
class NullDelegate : public AsyncSocketDelegate {
public:
    void socketDidConnectToHost(AsyncSocket*, const QString&, uint16_t) override { connected = true; }
    void socketDidDisconnect(AsyncSocket*, const QString&) override {}
    void socketDidReadData(AsyncSocket*, const QByteArray&, long) override {}
    std::atomic<bool> connected{false};
};

// Counts what the schedule asks for instead of sending it.
class CountingSocket : public KLSocket {
public:
    using KLSocket::KLSocket;
    // Both overrides log the tick number the test stored in `tick` just before calling
    // `checkConnection`, so the schedule can be checked by tick instead of by anything on the
    // wire.
    void keepAlive() override { keepAlives.push_back(tick); }
    void keyUpdate() override { keyUpdates.push_back(tick); }
    int tick = 0;
    std::vector<int> keepAlives, keyUpdates;
};

// The socket is built and reset inside `queue.sync`, so it is created and destroyed on the queue's
// thread. The explicit reset in the destructor body runs while `queue` is still alive; `queue` is
// only torn down afterwards, with the other members.
struct Fixture {
    KLQueue queue{QStringLiteral("test.queue")};
    NullDelegate delegate;
    std::unique_ptr<CountingSocket> socket;
    Fixture() {
        queue.sync(
            [&] { socket = std::make_unique<CountingSocket>(&delegate, &queue, QStringLiteral("trade")); });
    }
    ~Fixture() {
        queue.sync([&] { socket.reset(); });
    }
};

} // namespace

// The stored interval is 70% of the given seconds, truncated: 60 gives 42, 1 gives 0.7 and so 0,
// and 300 gives 210.
TEST(KLSocketSchedule, IntervalsAreSeventyPercentTruncated) {
    Fixture f;
    f.queue.sync([&] {
        f.socket->setKeepAliveInterval(60);
        EXPECT_EQ(f.socket->keepAliveInterval(), 42);
        f.socket->setKeepAliveInterval(1);
        EXPECT_EQ(f.socket->keepAliveInterval(), 0);
        f.socket->setKeyUpdateInterval(300);
        EXPECT_EQ(f.socket->keyUpdateInterval(), 210);
    });
}

// The expected ticks are the first ones whose elapsed 5-second total reaches each multiple of the
// interval. Keep-alive at 42: 42 is reached at tick 9 (45 s), 84 at tick 17 (85 s), 126 at tick 26
// (130 s). Key update at 70: tick 14 (70 s) and tick 28 (140 s).
TEST(KLSocketSchedule, KeepAlivesOnTicks9_17_26AtFiveSeconds) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    Fixture f;
    KLSocket::setTimerInterval(5.0);
    f.queue.sync([&] {
        QString error;
        EXPECT_TRUE(f.socket->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), &error));
    });
    // The schedule is only exercised once the connect callback has fired.
    ASSERT_TRUE(klWaitFor([&] { return f.delegate.connected.load(); }));
    f.queue.sync([&] {
        f.socket->setKeepAliveInterval(60);  // 42
        f.socket->setKeyUpdateInterval(100); // 70
        for (int tick = 1; tick <= 30; ++tick) {
            f.socket->tick = tick;
            f.socket->checkConnection();
        }
    });
    EXPECT_EQ(f.socket->keepAlives, (std::vector<int>{9, 17, 26}));
    EXPECT_EQ(f.socket->keyUpdates, (std::vector<int>{14, 28}));
}

// Neither interval is set here, so 100 checks at 5.3 seconds each must ask for nothing.
TEST(KLSocketSchedule, NoIntervalsMeansNothingIsSent) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    Fixture f;
    KLSocket::setTimerInterval(5.3);
    f.queue.sync([&] { f.socket->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), nullptr); });
    ASSERT_TRUE(klWaitFor([&] { return f.delegate.connected.load(); }));
    f.queue.sync([&] {
        for (int tick = 1; tick <= 100; ++tick)
            f.socket->checkConnection();
    });
    EXPECT_TRUE(f.socket->keepAlives.empty());
    EXPECT_TRUE(f.socket->keyUpdates.empty());
}

TEST(KLSocketPackets, SerialNumbersAreProcessWideAndSecurityCounterAdvances) {
    Fixture f;
    NullDelegate otherDelegate;
    std::unique_ptr<CountingSocket> other;
    f.queue.sync([&] {
        other = std::make_unique<CountingSocket>(&otherDelegate, &f.queue, QStringLiteral("mkt"));
        // The serial counter is static and shared by both sockets: `a` takes 500, `b` takes 501,
        // and 502 is next.
        KLSocket::setSerialNumber(500);
        auto a = f.socket->packerWitchCommand(1003);
        auto b = other->packerWitchCommand(3003);
        EXPECT_EQ(a->send_head.serial, 500u);
        EXPECT_EQ(b->send_head.serial, 501u);
        EXPECT_EQ(KLSocket::serial(), 502u);
        EXPECT_EQ(a->send_head.version, 3);
        EXPECT_EQ(a->send_head.mode, 1);
        EXPECT_EQ(a->send_head.app_version, 114); // the test application's version 1.1.4

        // Each secure packer advances the counter before writing it as the first u32 of the send
        // buffer, so starting at 1000 the reads give 1001, then 1002.
        f.socket->setSecData(1000);
        for (uint32_t expected : {1001u, 1002u}) {
            auto p = f.socket->secDataPackerWithCommand(1003);
            util_byteios r(p->send_buf, p->writer.wpos);
            uint32_t sec = 0;
            r.read_u32(sec);
            EXPECT_EQ(sec, expected);
        }
        // `other` is released inside the sync block, so it too is destroyed on the queue's thread.
        other.reset();
    });
}

TEST(KLSocketPackets, OverrunBodyIsNotSent) {
    Fixture f;
    f.queue.sync([&] {
        // A body one byte larger than the buffer must make `writePacker` return 0.
        auto p = f.socket->packerWitchCommand(2211);
        std::vector<uint8_t> big(kv_packer_buffer_size + 1);
        p->writer.write(big.data(), uint32_t(big.size()));
        EXPECT_EQ(f.socket->writePacker(p.get()), 0u);
        // Fits the buffer but not once encrypted into the 10240-byte output.
        auto q = f.socket->packerWitchCommand(2211);
        q->writer.write(big.data(), kv_packer_buffer_size - 20);
        EXPECT_EQ(f.socket->writePacker(q.get()), 0u);
    });
}

TEST(KLSocketPackets, StringDecodeReadsShortText) {
    // The first string has length 6 with six bytes present. The second claims 3 bytes while only
    // 'a' remains, so decoding yields an empty string and clears `r.ok`.
    const uint8_t bytes[] = {6, 0xE9, 0xA8, 0xB0, 0xE8, 0xA8, 0x8A, 3, 'a'};
    util_byteios r(bytes, sizeof bytes);
    EXPECT_EQ(KLSocket::stringDecode(&r), QStringLiteral("騰訊"));
    EXPECT_TRUE(KLSocket::stringDecode(&r).isEmpty()); // count 3, one byte left
    EXPECT_FALSE(r.ok);
}
