// The socket layer against loopback peers run on the test's main thread: TCP connect, reads and
// writes, every way a connection ends, timeouts; UDP datagrams; reachability of a host and port.
#include "net/AsyncSocket.h"
#include "net/KLQueue.h"
#include "net/ReachabilityMonitor.h"
#include "support/kl_test_util.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <vector>

namespace {

// One delegate callback as it was recorded; kind says which callback, and only the fields that
// callback supplies are filled in. thread is the thread the callback ran on, which the tests
// compare with the queue's thread.
struct Event {
    enum Kind { Connect, Read, Disconnect, TimeoutQuery };
    Kind kind;
    QString text; // host, or disconnection error
    QByteArray data;
    long tag = 0;
    uint16_t port = 0;
    // Filled only for TimeoutQuery events; the tests only check that it grows from one query to
    // the next.
    double elapsed = 0;
    QThread* thread = nullptr;
};

// Records every callback. By default it starts reading on connect (tag 7) and keeps reading, as the
// service does.
class Recorder : public AsyncSocketDelegate {
public:
    // Tests that issue their own read with their own tag clear this first, so incoming bytes wait
    // until that read is issued.
    bool readOnConnect = true;
    std::deque<double> extensions; // answers to read-timeout queries, then -1

    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, uint16_t port) override {
        // The read is requested before the event is recorded, so when a waiter sees Connect the
        // first read has already been issued.
        if (readOnConnect) sock->readDataWithTimeout(-1, 7);
        add({Event::Connect, host, {}, 0, port, 0, QThread::currentThread()});
    }
    void socketDidDisconnect(AsyncSocket*, const QString& error) override {
        add({Event::Disconnect, error, {}, 0, 0, 0, QThread::currentThread()});
    }
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override {
        add({Event::Read, {}, data, tag, 0, 0, QThread::currentThread()});
        // Asks again with the same tag each time, so every later Read carries the tag of the read
        // that started the chain (7 unless a test issued another).
        sock->readDataWithTimeout(-1, tag);
    }
    // Each query takes the next extension from the front of the deque and answers -1 once it is
    // empty. With extensions {0.05}, the first query gets 0.05 and the second gets -1, which the
    // timeout test expects to end the connection.
    double socketShouldTimeoutReadWithTag(AsyncSocket*, long tag, double elapsed, size_t) override {
        add({Event::TimeoutQuery, {}, {}, tag, 0, elapsed, QThread::currentThread()});
        if (extensions.empty()) return -1;
        const double next = extensions.front();
        extensions.pop_front();
        return next;
    }

    // Returns a copy made under the lock, because callbacks append on the queue's thread while the
    // test thread reads. Callers then walk the copy without holding the lock.
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Filters one snapshot, so a count and the contents come from the same moment even while
    // callbacks keep arriving.
    std::vector<Event> of(Event::Kind kind) const {
        std::vector<Event> out;
        for (const auto& e : events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    size_t count(Event::Kind kind) const { return of(kind).size(); }
    // Joins the Read payloads in arrival order. TCP may split or merge a peer's writes, so the
    // tests compare this whole string rather than single reads.
    QByteArray received() const {
        QByteArray all;
        for (const auto& e : of(Event::Read))
            all += e.data;
        return all;
    }
    // Polls through klWaitFor until at least n events of this kind exist, and returns klWaitFor's
    // result.
    bool waitFor(Event::Kind kind, size_t n = 1) {
        return klWaitFor([&] { return count(kind) >= n; });
    }

private:
    void add(Event e) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
    }
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// Listens on port 0 so that the system picks a free loopback port, then reads that port. The probe
// server closes when the function returns, so the returned port has no listener. Returns 0 when
// listen fails, and callers assert against that.
uint16_t closedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

class AsyncSocketTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // The socket is built on the queue's thread through sync, so SetUp waits for it. The tests
        // then expect its callbacks on that thread.
        queue.sync([&] { sock = std::make_unique<AsyncSocket>(&rec, &queue); });
    }

    // Starts a connection, waits for the delegate's Connect and for the server's side of the
    // connection, and stores the accepted socket in peer. Any failure returns false so that
    // callers can assert on it.
    bool connectAndAccept() {
        QString error;
        if (!sock->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), &error)) return false;
        if (!rec.waitFor(Event::Connect) || !klWaitFor([&] { return server.hasPendingConnections(); }))
            return false;
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }
    // Adds to peerData on each poll because bytes may arrive in pieces. It stops once enough bytes
    // have come and then requires an exact match, so extra bytes also fail.
    bool peerGets(const QByteArray& expected) {
        return klWaitFor([&] {
                   peerData += peer->readAll();
                   return peerData.size() >= expected.size();
               }) &&
               peerData == expected;
    }
    // Keeps draining the peer while it waits, so bytes sent before the close still reach peerData.
    // Returns true once the peer socket reaches UnconnectedState.
    bool peerClosed() {
        return klWaitFor([&] {
            peerData += peer->readAll();
            return peer->state() == QAbstractSocket::UnconnectedState;
        });
    }
    // Lets everything already queued on both sides run.
    void settle() {
        // The first sync runs work already on the queue. Draining the main thread then handles
        // whatever that work posted, and the second sync catches queue work caused by those
        // main-thread events.
        queue.sync([] {});
        klDrainMain(200);
        queue.sync([] {});
    }

    KLQueue queue{QStringLiteral("socket-test")};
    QTcpServer server;
    Recorder rec;
    std::unique_ptr<AsyncSocket> sock; // declared last: destroyed before the delegate and queue
    // Sockets from nextPendingConnection are children of the QTcpServer, so the server deletes
    // them and this fixture does not.
    QTcpSocket* peer = nullptr;
    QByteArray peerData;
};

TEST_F(AsyncSocketTest, ConnectsExchangesDataAndClosesLocallyOnceAfterFlushing) {
    QString error;
    ASSERT_TRUE(sock->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), &error))
        << qPrintable(error);
    // A second connectToHost on the same socket is refused with a non-empty error, here while the
    // first attempt may still be under way and again below once the socket is connected.
    EXPECT_FALSE(sock->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(rec.waitFor(Event::Connect));
    ASSERT_TRUE(klWaitFor([&] { return server.hasPendingConnections(); }));
    peer = server.nextPendingConnection();

    const Event connected = rec.of(Event::Connect).front();
    // Callbacks come on the queue's thread, not on the main thread that called connectToHost.
    EXPECT_EQ(connected.thread, queue.thread());
    EXPECT_EQ(connected.text, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connected.port, server.serverPort());
    EXPECT_TRUE(sock->isConnected());
    EXPECT_EQ(sock->connectedHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(sock->connectedPort(), server.serverPort());
    error.clear();
    EXPECT_FALSE(sock->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), &error));
    EXPECT_FALSE(error.isEmpty());

    // Both writes go in one queue task so that they are sent in order; the peer must see exactly
    // their concatenation.
    queue.async([&] {
        sock->writeData("hello ", -1, 1);
        sock->writeData("world", -1, 2);
    });
    ASSERT_TRUE(peerGets("hello world"));

    peer->write("from the server");
    // received() gathers every Read, so the check holds however TCP splits the 15 bytes.
    ASSERT_TRUE(klWaitFor([&] { return rec.received() == "from the server"; })) << rec.received().constData();
    // Every read carries tag 7 because the recorder asks again with the tag it was given on
    // connect.
    for (const auto& read : rec.of(Event::Read)) {
        EXPECT_EQ(read.tag, 7);
        EXPECT_EQ(read.thread, queue.thread());
    }

    // Written just before the close: still sent, then the connection ends with no error.
    queue.sync([&] {
        sock->writeData("last words", -1, 3);
        sock->disconnect();
        // isConnected is false at once, inside the same task, while the disconnect report arrives
        // later.
        EXPECT_FALSE(sock->isConnected());
    });
    sock->disconnect(); // a second request from another thread changes nothing
    ASSERT_TRUE(rec.waitFor(Event::Disconnect));
    ASSERT_TRUE(peerClosed());
    // The exact match shows that the last write was flushed before the connection closed.
    EXPECT_EQ(peerData, "hello worldlast words");
    // Gives any duplicate report time to arrive, so the count of exactly one below is meaningful.
    settle();
    const auto ends = rec.of(Event::Disconnect);
    ASSERT_EQ(ends.size(), 1u);
    // An empty error text marks a close that was asked for locally. A peer close, a refusal or a
    // timeout reports non-empty text in the tests below.
    EXPECT_TRUE(ends.front().text.isEmpty()) << qPrintable(ends.front().text);
    EXPECT_EQ(ends.front().thread, queue.thread());
    EXPECT_FALSE(sock->isConnected());
    EXPECT_TRUE(sock->connectedHost().isEmpty());
}

TEST_F(AsyncSocketTest, DisconnectAndReconnectFromAnotherThreadKeepEachAttemptApart) {
    ASSERT_TRUE(connectAndAccept());
    QTcpSocket* firstPeer = peer;

    // Called from the test thread rather than the queue; the new connection must not be mixed up
    // with the old one's teardown.
    sock->disconnect();
    EXPECT_FALSE(sock->isConnected());
    QString error;
    ASSERT_TRUE(sock->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), &error))
        << qPrintable(error);
    // Waits for two Connect events in all: the first connection and the new one.
    ASSERT_TRUE(rec.waitFor(Event::Connect, 2));
    settle();

    std::vector<Event::Kind> kinds;
    for (const auto& e : rec.events())
        if (e.kind != Event::Read) kinds.push_back(e.kind);
    // Reads are left out because their number depends on timing. The order shows that the first
    // connection's end is reported once, before the second one starts.
    EXPECT_EQ(kinds, (std::vector<Event::Kind>{Event::Connect, Event::Disconnect, Event::Connect}));
    EXPECT_TRUE(rec.of(Event::Disconnect).front().text.isEmpty());
    EXPECT_TRUE(sock->isConnected());
    // The first accepted socket sees the close, so the old connection was really shut down.
    EXPECT_TRUE(klWaitFor([&] { return firstPeer->state() == QAbstractSocket::UnconnectedState; }));

    // The new connection works.
    ASSERT_TRUE(klWaitFor([&] { return server.hasPendingConnections(); }));
    // peer now points at the second connection; firstPeer stays owned by the server.
    peer = server.nextPendingConnection();
    peer->write("second");
    EXPECT_TRUE(klWaitFor([&] { return rec.received() == "second"; }));
}

TEST_F(AsyncSocketTest, BytesWaitingBeforeAReadAreDeliveredAfterTheCallInOnePiece) {
    rec.readOnConnect = false;
    ASSERT_TRUE(connectAndAccept());
    peer->write("early ");
    peer->write("bytes");
    // Waits until the peer has passed both writes to the system, so they are in flight before any
    // read is issued.
    ASSERT_TRUE(klWaitFor([&] { return peer->bytesToWrite() == 0; }));
    // Give the queue's loop a few turns to take the bytes in while no read is pending.
    for (int i = 0; i < 3; ++i)
        queue.sync([] {});

    size_t readsDuringCall = 0;
    // Counts reads inside the same queue task as the call. Zero means buffered bytes are not
    // delivered from within readDataWithTimeout but in a later callback.
    queue.sync([&] {
        sock->readDataWithTimeout(-1, 3);
        readsDuringCall = rec.count(Event::Read);
    });
    EXPECT_EQ(readsDuringCall, 0u);
    ASSERT_TRUE(rec.waitFor(Event::Read));
    settle();
    const auto reads = rec.of(Event::Read);
    ASSERT_EQ(reads.size(), 1u);
    // Both writes were already buffered together, so they arrive as one Read with the tag of the
    // requested read.
    EXPECT_EQ(reads.front().data, "early bytes");
    EXPECT_EQ(reads.front().tag, 3);

    // The recorder asked again after the first Read, so this later write is delivered as a
    // separate Read.
    peer->write("later");
    ASSERT_TRUE(rec.waitFor(Event::Read, 2));
    EXPECT_EQ(rec.of(Event::Read).back().data, "later");
}

TEST_F(AsyncSocketTest, PeerCloseDeliversTheLastBytesThenReportsAnErrorOnce) {
    ASSERT_TRUE(connectAndAccept());
    peer->write("bye");
    // The close follows the write at once; the last bytes must still reach the delegate before the
    // disconnect.
    peer->disconnectFromHost();
    ASSERT_TRUE(rec.waitFor(Event::Disconnect));
    settle();

    const auto events = rec.events();
    // At least Connect, one Read and Disconnect; more Reads would also pass.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.back().kind, Event::Disconnect);
    // A close by the peer is reported with non-empty error text, unlike a local disconnect.
    EXPECT_FALSE(events.back().text.isEmpty());
    EXPECT_EQ(rec.count(Event::Disconnect), 1u);
    EXPECT_EQ(rec.received(), "bye");
    EXPECT_FALSE(sock->isConnected());
    sock->disconnect(); // already over: no second report
    settle();
    EXPECT_EQ(rec.count(Event::Disconnect), 1u);
}

TEST_F(AsyncSocketTest, RefusedConnectionReportsAnErrorAndAllowsANewAttempt) {
    const uint16_t port = closedPort();
    ASSERT_NE(port, 0);
    QString error;
    // connectToHost still returns true. The refusal is only learned later and comes back as a
    // Disconnect with an error, with no Connect before it.
    ASSERT_TRUE(sock->connectToHost(QStringLiteral("127.0.0.1"), port, &error)) << qPrintable(error);
    ASSERT_TRUE(rec.waitFor(Event::Disconnect));
    settle();
    EXPECT_EQ(rec.count(Event::Connect), 0u);
    EXPECT_EQ(rec.count(Event::Disconnect), 1u);
    EXPECT_FALSE(rec.of(Event::Disconnect).front().text.isEmpty());
    EXPECT_EQ(rec.of(Event::Disconnect).front().thread, queue.thread());
    EXPECT_FALSE(sock->isConnected());

    // The same socket object can connect again after the failed attempt.
    EXPECT_TRUE(connectAndAccept());
}

TEST_F(AsyncSocketTest, RejectsAnAttemptThatCannotStart) {
    struct Case {
        QString host;
        uint16_t port;
    };
    // An empty host, a host of only spaces and port 0 are each refused at once with an error
    // message.
    for (const Case& c :
         {Case{QString(), server.serverPort()}, Case{QStringLiteral("  "), server.serverPort()},
          Case{QStringLiteral("127.0.0.1"), 0}}) {
        QString error;
        EXPECT_FALSE(sock->connectToHost(c.host, c.port, &error)) << qPrintable(c.host) << ":" << c.port;
        EXPECT_FALSE(error.isEmpty());
    }
    settle();
    // None of them produced a callback, and no connection reached the server.
    EXPECT_TRUE(rec.events().empty());
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST_F(AsyncSocketTest, ReadTimeoutAsksTheDelegateThenDisconnects) {
    rec.readOnConnect = false;
    // One extension is granted: the first query gets 0.05 and the second gets -1.
    rec.extensions = {0.05};
    ASSERT_TRUE(connectAndAccept());
    // Tag 9 tells this read apart from the recorder's usual 7. The peer sends nothing, so only the
    // timeout can end the read.
    queue.async([&] { sock->readDataWithTimeout(0.05, 9); });
    ASSERT_TRUE(rec.waitFor(Event::Disconnect));

    const auto queries = rec.of(Event::TimeoutQuery);
    ASSERT_EQ(queries.size(), 2u); // one extension granted, the second query refused
    EXPECT_EQ(queries[0].tag, 9);
    EXPECT_EQ(queries[1].tag, 9);
    // The second query comes after the extension has also run out, so its elapsed value is larger.
    EXPECT_GT(queries[1].elapsed, queries[0].elapsed);
    EXPECT_EQ(queries[0].thread, queue.thread());
    EXPECT_EQ(rec.of(Event::Disconnect).front().text, QStringLiteral("read timeout"));
    EXPECT_FALSE(sock->isConnected());
    // Ending on a timeout closes the TCP connection, and the peer sees the close.
    EXPECT_TRUE(peerClosed());
}

TEST_F(AsyncSocketTest, WriteThatCannotDrainInTimeDisconnects) {
    server.pauseAccepting(); // the peer never reads: its receive buffer fills and writes stall
    rec.readOnConnect = false;
    QString error;
    ASSERT_TRUE(sock->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), &error));
    // Connect is still expected although the server is not accepting.
    ASSERT_TRUE(rec.waitFor(Event::Connect));
    // The comment above explains the setup: the peer never reads, so with a 0.2 timeout this write
    // cannot finish.
    queue.async([&] { sock->writeData(QByteArray(64 * 1024 * 1024, 'x'), 0.2, 1); });
    ASSERT_TRUE(rec.waitFor(Event::Disconnect));
    EXPECT_EQ(rec.of(Event::Disconnect).front().text, QStringLiteral("write timeout"));
    EXPECT_FALSE(sock->isConnected());
}

TEST_F(AsyncSocketTest, DestroyedSocketCallsNoMore) {
    ASSERT_TRUE(connectAndAccept());
    queue.sync([&] {
        sock->disconnect(); // its report is queued ...
        sock.reset();       // ... and must be dropped with the socket
    });
    settle();
    // No Disconnect is recorded even though one was asked for before the reset.
    EXPECT_EQ(rec.count(Event::Disconnect), 0u);
    // The connection is still closed toward the peer.
    EXPECT_TRUE(peerClosed());
}

// UDP

struct Datagram {
    // One received datagram, with its sender's host and port and the thread the callback ran on.
    QByteArray data;
    QString host;
    uint16_t port;
    QThread* thread;
};

// Guards its list with a mutex, because datagrams arrive on the queue's thread while the test
// reads them from the main thread.
class UdpRecorder : public AsyncUdpSocketDelegate {
public:
    void udpSocketDidReceiveData(AsyncUdpSocket*, const QByteArray& data, const QString& host,
                                 uint16_t port) override {
        std::lock_guard lock(mutex);
        got.push_back({data, host, port, QThread::currentThread()});
    }
    std::vector<Datagram> all() {
        std::lock_guard lock(mutex);
        return got;
    }
    std::mutex mutex;
    std::vector<Datagram> got;
};

TEST(AsyncUdpSocket, SendsToANamedOrNumericHostAndReceivesReplies) {
    KLQueue queue(QStringLiteral("udp-test"));
    UdpRecorder rec;
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    std::unique_ptr<AsyncUdpSocket> udp;
    QString error;
    bool bound = false, receiving = false, rebound = true;
    // The socket is created, bound and started in one queue task; the results are copied out and
    // checked afterwards.
    queue.sync([&] {
        udp = std::make_unique<AsyncUdpSocket>(&rec, &queue);
        // Port 0 asks for any free port, and localPort reports the one that was chosen.
        bound = udp->bindToPort(0, &error);
        // A second bind on a socket that is already bound must fail. rebound starts true, so the
        // check also fails if this call never assigns it.
        rebound = udp->bindToPort(0, &error);
        receiving = udp->beginReceiving(&error);
    });
    ASSERT_TRUE(bound);
    EXPECT_FALSE(rebound);
    ASSERT_TRUE(receiving) << qPrintable(error);
    ASSERT_NE(udp->localPort(), 0);

    // Sends once to a numeric address and once to a name that must be resolved.
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        bool sent = false;
        queue.sync([&] { sent = udp->sendData("ping " + host.toUtf8(), host, receiver.localPort(), -1, 0); });
        ASSERT_TRUE(sent) << qPrintable(host);
        ASSERT_TRUE(klWaitFor([&] { return receiver.hasPendingDatagrams(); })) << qPrintable(host);
        const QNetworkDatagram datagram = receiver.receiveDatagram();
        EXPECT_EQ(datagram.data(), "ping " + host.toUtf8());
        // The datagram leaves from the socket's bound port.
        EXPECT_EQ(datagram.senderPort(), udp->localPort());
        // makeReply sends to the datagram's sender, which is the socket under test.
        receiver.writeDatagram(datagram.makeReply("pong " + host.toUtf8()));
    }
    ASSERT_TRUE(klWaitFor([&] { return rec.all().size() == 2; }));
    const auto got = rec.all();
    EXPECT_EQ(got[0].data, "pong 127.0.0.1");
    EXPECT_EQ(got[1].data, "pong localhost");
    for (const auto& d : got) {
        // The reply to the send addressed to "localhost" also reports the numeric sender address.
        EXPECT_EQ(d.host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(d.port, receiver.localPort());
        EXPECT_EQ(d.thread, queue.thread());
    }

    bool sentNowhere = true;
    queue.sync([&] {
        // An empty host or port 0 must make sendData return false. With ||, the second call runs
        // only when the first returns false.
        sentNowhere = udp->sendData("x", QString(), receiver.localPort(), -1, 0) ||
                      udp->sendData("x", QStringLiteral("127.0.0.1"), 0, -1, 0);
        // The socket is destroyed on the queue's thread, where it was created.
        udp.reset();
    });
    EXPECT_FALSE(sentNowhere);
}

TEST(AsyncUdpSocket, ReceivingNeedsABoundSocket) {
    KLQueue queue(QStringLiteral("udp-unbound"));
    UdpRecorder rec;
    queue.sync([&] {
        AsyncUdpSocket udp(&rec, &queue);
        QString error;
        // beginReceiving without bindToPort fails with an error, and the port stays 0.
        EXPECT_FALSE(udp.beginReceiving(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(udp.localPort(), 0);
    });
}

// Reachability

QString notificationName() {
    // Turns the notification name constant into a QString for use as a key.
    return QString::fromLatin1(kNetworkReachabilityChangedNotification);
}

TEST(ReachabilityMonitor, ReportsEachChangeOfAHostAndPortOnce) {
    // Pins the text of the constant that observers match on.
    EXPECT_EQ(notificationName(), QStringLiteral("kNetworkReachabilityChangedNotification"));
    KLNotificationRecorder notes({notificationName()});
    const uint16_t port = closedPort();
    ASSERT_NE(port, 0);
    ReachabilityMonitor monitor(QStringLiteral("127.0.0.1"), port, 50);
    EXPECT_EQ(monitor.host(), QStringLiteral("127.0.0.1"));
    // The state stays Unknown until a first check completes.
    EXPECT_EQ(monitor.state(), ReachabilityMonitor::State::Unknown);
    monitor.start();

    // The first check finds nothing listening and reports Unreachable, a change from Unknown.
    ASSERT_TRUE(notes.waitFor(notificationName(), 1));
    const KLNotification down = notes.all().front();
    // The notification's object carries the monitor's address as an integer, which identifies the
    // sender.
    EXPECT_EQ(down.object.value<quintptr>(), reinterpret_cast<quintptr>(&monitor));
    EXPECT_EQ(down.userInfo.value("Reachable"), QVariant(false));
    EXPECT_EQ(down.userInfo.value("Host").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(monitor.state(), ReachabilityMonitor::State::Unreachable);

    // The port opens: the next checks find it, and report it once however many more run.
    QTcpServer server;
    // Listens on the same port the monitor has been probing.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(notes.waitFor(notificationName(), 2));
    EXPECT_EQ(notes.all()[1].userInfo.value("Reachable"), QVariant(true));
    EXPECT_EQ(monitor.state(), ReachabilityMonitor::State::Reachable);
    int probes = 0;
    // Each check that finds the port makes a connection, so accepting four of them shows that more
    // checks ran after the change.
    ASSERT_TRUE(klWaitFor([&] {
        while (QTcpSocket* probe = server.nextPendingConnection()) {
            ++probes;
            // The accepted sockets are owned by the server; deleteLater frees them on a later turn
            // of the event loop.
            probe->deleteLater();
        }
        return probes >= 4;
    }));
    klDrainMain();
    // Only the Unreachable and Reachable changes were posted, despite the extra checks.
    EXPECT_EQ(notes.all().size(), 2u);
}

TEST(ReachabilityMonitor, ResolvingOnlyWithoutAPort) {
    KLNotificationRecorder notes({notificationName()});
    // With no port, the only check is resolving the name; a name that resolves is reported as
    // reachable.
    ReachabilityMonitor monitor(QStringLiteral("localhost"));
    monitor.start();
    ASSERT_TRUE(notes.waitFor(notificationName()));
    EXPECT_EQ(notes.all().front().userInfo.value("Reachable"), QVariant(true));
    EXPECT_EQ(notes.all().front().userInfo.value("Host").toString(), QStringLiteral("localhost"));
}

TEST(ReachabilityMonitor, StoppedOrDestroyedMidCheckStaysSilent) {
    KLNotificationRecorder notes({notificationName()});
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Created first but started last. Its notification shows that checks run, and it gives the
    // stopped and destroyed monitors time to report if they would.
    ReachabilityMonitor witness(QStringLiteral("127.0.0.1"), server.serverPort(), 50);

    ReachabilityMonitor stopped(QStringLiteral("127.0.0.1"), server.serverPort(), 50);
    stopped.start();
    // Stopped right after start, before any check could report.
    stopped.stop();
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        // A numeric host and a name, so destruction happens both with and without name resolution
        // in flight.
        ReachabilityMonitor destroyed(host, server.serverPort(), 50);
        destroyed.start(); // gone with its check in flight
    }
    witness.start();
    ASSERT_TRUE(notes.waitFor(notificationName()));
    // Extra draining lets any late report from the stopped or destroyed monitors arrive before
    // counting.
    klDrainMain(300);
    const auto all = notes.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().object.value<quintptr>(), reinterpret_cast<quintptr>(&witness));
    // Stopping also keeps the state from being updated.
    EXPECT_EQ(stopped.state(), ReachabilityMonitor::State::Unknown);
}

} // namespace
