/*
 * Implements a TCP client and a UDP socket whose Qt objects live and run on a KLQueue thread,
 * while public calls may come from any thread. For TCP, connectToHost and disconnect change an
 * atomic state word at once and post the real work to the queue, where startSession, the socket
 * signals, closeSession and the read and write timers keep the session's bookkeeping. Delegate
 * callbacks are posted to the queue's context object. A shared alive token, reset on teardown,
 * turns every job still waiting into a no-op. The UDP side runs each operation synchronously on
 * the queue and hands datagrams to the delegate directly from readyRead.
 */
#include "net/AsyncSocket.h"

#include "net/KLQueue.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// The connection state, readable from any thread, packs the attempt number with the phase so that
// late events of an old attempt cannot change the state of a newer one.
constexpr uint64_t kIdle = 0;
// The phase occupies the low two bits and the attempt number sits above them; e.g. attempt 3
// connected packs to (3 << 2) | 2 = 14.
constexpr uint64_t kConnecting = 1;
constexpr uint64_t kConnected = 2;
constexpr uint64_t phaseOf(uint64_t v) {
    return v & 3;
}
constexpr uint64_t attemptOf(uint64_t v) {
    return v >> 2;
}
constexpr uint64_t packState(uint64_t attempt, uint64_t phase) {
    return (attempt << 2) | phase;
}

// How long a locally closed connection may take to flush what was written before it is cut.
constexpr int kLingerMs = 5000;

int toMilliseconds(double seconds) {
    // Rounds up so a tiny positive timeout still waits 1 ms; negatives clamp to 0 and the cap
    // keeps the value inside int; e.g. 1.2345 s gives 1235 ms.
    const double ms = std::clamp(std::ceil(seconds * 1000.0), 0.0, 2.0e9);
    return static_cast<int>(ms);
}

// IPv4 peers of dual-stack sockets show as "::ffff:a.b.c.d"; report them plainly.
QString addressText(const QHostAddress& address) {
    bool isV4 = false;
    // toIPv4Address sets isV4 for both plain IPv4 and IPv4-mapped IPv6 addresses.
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

// Splits session state into fields any thread may read (the atomic state word and the peer pair
// under peerMutex) and fields used only on the queue thread.
struct AsyncSocket::Private {
    AsyncSocket* owner = nullptr;
    AsyncSocketDelegate* delegate = nullptr;
    KLQueue* queue = nullptr;
    // Expires when the socket is torn down; queued work checks it on the queue thread.
    std::shared_ptr<char> alive = std::make_shared<char>('\0');
    // Starts at attempt 0 idle, so the first connectToHost uses attempt 1.
    std::atomic<uint64_t> state{packState(0, kIdle)};

    // Guards peerHost and peerPort, which connectedHost and connectedPort read from any thread.
    mutable std::mutex peerMutex;
    QString peerHost;
    uint16_t peerPort = 0;

    // Everything below is touched on the queue thread only.
    QTcpSocket* socket = nullptr; // the open session, if any
    uint64_t attempt = 0;         // the attempt that opened it
    // Every signal link to the open socket, cut in closeSession so that later signals from a dying
    // socket cannot reach a newer session.
    std::vector<QMetaObject::Connection> links;

    bool readPending = false;
    // Tag of the outstanding read, handed back to the delegate along with its data.
    long readTag = 0;
    QElapsedTimer readClock;
    QTimer* readTimer = nullptr;

    // end is the running byte count that must be sent before this write counts as done; deadline
    // is when it times out.
    struct WriteMark {
        qint64 end;
        QDeadlineTimer deadline;
    };
    // Running totals for the session, reset on close; e.g. writes of 100 and 50 bytes leave marks
    // at 100 and 150, and 120 bytes written pops only the first.
    qint64 bytesQueued = 0;
    qint64 bytesSent = 0;
    std::deque<WriteMark> writeMarks;
    QTimer* writeTimer = nullptr;

    // Runs fn on the queue: inline when already there, else queued (dropped once torn down).
    void onQueue(std::function<void()> fn) {
        // Running inline keeps calls made on the queue thread in order with the queued work.
        if (queue->isCurrent()) {
            fn();
            return;
        }
        std::weak_ptr<char> guard = alive;
        queue->async([guard, fn = std::move(fn)] {
            if (!guard.expired()) fn();
        });
    }

    // Delegate calls are always queued, never made from inside an operation or a Qt signal, so the
    // delegate may call back into the socket (or destroy it) freely, and they keep their order.
    void notify(std::function<void()> fn) {
        if (!delegate) return;
        std::weak_ptr<char> guard = alive;
        // QueuedConnection defers the call even when already on the queue thread, and the guard
        // drops it once the socket is torn down.
        QMetaObject::invokeMethod(
            queue->context(),
            [guard, fn = std::move(fn)] {
                if (!guard.expired()) fn();
            },
            Qt::QueuedConnection);
    }

    // Moves to idle only while the word still belongs to ofAttempt and is not idle; a newer
    // attempt's state is left alone, and a failed compare_exchange reloads cur before the loop
    // retests.
    void setIdle(uint64_t ofAttempt) {
        uint64_t cur = state.load();
        while (attemptOf(cur) == ofAttempt && phaseOf(cur) != kIdle &&
               !state.compare_exchange_weak(cur, packState(ofAttempt, kIdle))) {
        }
    }

    void startSession(uint64_t id, const QString& host, uint16_t port) {
        // The state is no longer (id, Connecting), so a disconnect cleared it first; the caller
        // still gets a disconnect report, with an empty error.
        if (state.load() != packState(id, kConnecting)) {
            // disconnect() came before the attempt could start.
            notify([this] { delegate->socketDidDisconnect(owner, QString()); });
            return;
        }
        // Closing the older session calls setIdle with its own attempt number, so the new
        // attempt's Connecting state survives.
        if (socket) closeSession(QString(), true); // an older session whose close is still on its way

        auto* s = new QTcpSocket;
        socket = s;
        attempt = id;
        links.push_back(QObject::connect(s, &QTcpSocket::connected, s, [this] { onConnected(); }));
        links.push_back(QObject::connect(s, &QTcpSocket::readyRead, s, [this] {
            // Data that arrives with no read pending stays in the socket's buffer until beginRead
            // collects it.
            if (readPending) takeRead();
        }));
        links.push_back(
            QObject::connect(s, &QTcpSocket::bytesWritten, s, [this](qint64 n) { onBytesWritten(n); }));
        links.push_back(
            QObject::connect(s, &QTcpSocket::errorOccurred, s, [this, s](QAbstractSocket::SocketError) {
                // After this close cuts the links, a following disconnected signal from the same
                // socket no longer reaches this object.
                closeSession(s->errorString(), false);
            }));
        links.push_back(QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
            // UnknownSocketError means no error was recorded, so a plain remote close gets a fixed
            // message.
            closeSession(s->error() == QAbstractSocket::UnknownSocketError
                             ? QStringLiteral("The remote host closed the connection")
                             : s->errorString(),
                         false);
        }));
        s->connectToHost(host, port);
    }

    void onConnected() {
        uint64_t expected = packState(attempt, kConnecting);
        // Fails when disconnect() was asked for meanwhile: its close is queued and reports instead.
        if (!state.compare_exchange_strong(expected, packState(attempt, kConnected))) return;
        // LowDelayOption turns off send coalescing so small writes go out at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const QString host = addressText(socket->peerAddress());
        const uint16_t port = socket->peerPort();
        {
            std::lock_guard lock(peerMutex);
            peerHost = host;
            peerPort = port;
        }
        notify([this, host, port] { delegate->socketDidConnectToHost(owner, host, port); });
    }

    // Ends the open session once: a local close flushes what was written and reports no error.
    void closeSession(const QString& error, bool local) {
        // Returns early when no session is open, so a second close of the same session does
        // nothing.
        if (!socket) return;
        QTcpSocket* s = socket;
        socket = nullptr;
        // Links are cut first so that signals raised by disconnectFromHost or abort below cannot
        // reenter this session.
        for (const auto& link : links)
            QObject::disconnect(link);
        links.clear();
        readPending = false;
        if (readTimer) readTimer->stop();
        writeMarks.clear();
        if (writeTimer) writeTimer->stop();
        bytesQueued = bytesSent = 0;
        // Does nothing when disconnect() already moved this attempt to idle.
        setIdle(attempt);
        {
            std::lock_guard lock(peerMutex);
            peerHost.clear();
            peerPort = 0;
        }
        if (local) {
            // A local close lets pending writes drain: the socket is deleted at once if already
            // closed, otherwise on disconnected, or aborted after kLingerMs; the timer is tied to
            // s, so it cannot fire after s is gone.
            s->disconnectFromHost();
            if (s->state() == QAbstractSocket::UnconnectedState) {
                s->deleteLater();
            } else {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QTimer::singleShot(kLingerMs, s, [s] {
                    s->abort();
                    s->deleteLater();
                });
            }
        } else {
            // Called from the socket's own signals: let Qt finish with it before it goes.
            s->deleteLater();
        }
        // Local closes pass an empty error.
        notify([this, error] { delegate->socketDidDisconnect(owner, error); });
    }

    void takeRead() {
        // readAll takes everything buffered, so one read request gets one callback with all data
        // available at that moment.
        const QByteArray data = socket->readAll();
        // Nothing arrived yet: the read stays pending for the next readyRead.
        if (data.isEmpty()) return;
        readPending = false;
        if (readTimer) readTimer->stop();
        const long tag = readTag;
        notify([this, data, tag] { delegate->socketDidReadData(owner, data, tag); });
    }

    void beginRead(double timeout, long tag) {
        if (!socket) return;
        // A new request replaces any pending one and restarts its clock and timer.
        readPending = true;
        readTag = tag;
        readClock.start();
        if (readTimer) readTimer->stop();
        if (socket->bytesAvailable() > 0) {
            takeRead();
            return;
        }
        // A negative timeout means the read waits without a deadline.
        if (timeout >= 0) armReadTimer(timeout);
    }

    void armReadTimer(double seconds) {
        // Created lazily with no parent, reused by later sessions, and deleted in tearDown.
        if (!readTimer) {
            readTimer = new QTimer;
            readTimer->setSingleShot(true);
            QObject::connect(readTimer, &QTimer::timeout, readTimer, [this] { onReadTimeout(); });
        }
        readTimer->start(toMilliseconds(seconds));
    }

    void onReadTimeout() {
        // A timeout that fires after the read completed or the session closed is ignored.
        if (!readPending || !socket) return;
        const uint64_t id = attempt;
        const double elapsed = static_cast<double>(readClock.elapsed()) / 1000.0;
        std::weak_ptr<char> guard = alive;
        const double extension =
            delegate ? delegate->socketShouldTimeoutReadWithTag(owner, readTag, elapsed, 0) : -1.0;
        if (guard.expired()) return; // the delegate destroyed the socket
        // The delegate may have closed the session, started a new one or satisfied the read
        // meanwhile, so the state is checked again before acting.
        if (!readPending || !socket || attempt != id) return;
        if (extension > 0)
            armReadTimer(extension);
        else
            closeSession(QStringLiteral("read timeout"), false);
    }

    void write(const QByteArray& data, double timeout) {
        // Empty data or no open session drops the write without any report.
        if (!socket || data.isEmpty()) return;
        if (socket->write(data) < 0) return;
        bytesQueued += data.size();
        // Without a timeout the bytes still count toward bytesQueued, so later marks stay aligned.
        if (timeout < 0) return;
        writeMarks.push_back({bytesQueued, QDeadlineTimer(toMilliseconds(timeout))});
        armWriteTimer();
    }

    void onBytesWritten(qint64 n) {
        bytesSent += n;
        // Drops every mark whose bytes have all been sent.
        while (!writeMarks.empty() && writeMarks.front().end <= bytesSent)
            writeMarks.pop_front();
        armWriteTimer();
    }

    void armWriteTimer() {
        if (writeMarks.empty()) {
            if (writeTimer) writeTimer->stop();
            return;
        }
        // Deadlines need not follow write order, since a later write may have a shorter timeout,
        // so every mark is scanned for the earliest.
        qint64 soonest = writeMarks.front().deadline.remainingTime();
        for (const auto& mark : writeMarks)
            soonest = std::min(soonest, mark.deadline.remainingTime());
        if (!writeTimer) {
            writeTimer = new QTimer;
            writeTimer->setSingleShot(true);
            QObject::connect(writeTimer, &QTimer::timeout, writeTimer, [this] {
                // When the timer fires but no deadline has passed yet, it is simply rearmed for
                // the next one.
                const bool late = std::any_of(writeMarks.begin(), writeMarks.end(),
                                              [](const WriteMark& m) { return m.deadline.hasExpired(); });
                if (late)
                    closeSession(QStringLiteral("write timeout"), false);
                else
                    armWriteTimer();
            });
        }
        // An expired deadline gives 0, so the timer fires at once; the upper bound keeps the value
        // within int.
        writeTimer->start(static_cast<int>(std::clamp<qint64>(soonest, 0, 2000000000)));
    }

    // No delegate calls from here on; the Qt objects go on the queue thread.
    void tearDown() {
        // Resetting alive first makes every queued job and delegate callback of this socket a
        // no-op.
        alive.reset();
        if (socket) {
            for (const auto& link : links)
                QObject::disconnect(link);
            links.clear();
            // abort discards unsent data at once, unlike a local close, which lingers.
            socket->abort();
            socket->deleteLater();
            socket = nullptr;
        }
        setIdle(attempt);
        for (QTimer* timer : {readTimer, writeTimer}) {
            if (!timer) continue;
            timer->stop();
            // Removes the lambdas that capture this, since deleteLater lets the timers outlive
            // Private.
            timer->disconnect();
            timer->deleteLater();
        }
        readTimer = writeTimer = nullptr;
    }
};

// The delegate and the queue are held as raw pointers; the queue must stay alive until the
// destructor finishes.
AsyncSocket::AsyncSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue)
    : d(std::make_unique<Private>()), delegate_(delegate), queue_(delegateQueue) {
    d->owner = this;
    d->delegate = delegate;
    d->queue = delegateQueue;
}

AsyncSocket::~AsyncSocket() {
    Private* p = d.get();
    // Teardown runs on the queue thread so that queue-only fields are never touched from two
    // threads at once.
    if (queue_->isCurrent())
        p->tearDown();
    else
        queue_->sync([p] { p->tearDown(); });
}

// Returns true once the attempt is queued; success or failure then arrives through the delegate.
// Example: idle at attempt 4 (word 16) becomes attempt 5 connecting (word 21).
bool AsyncSocket::connectToHost(const QString& host, uint16_t port, QString* error) {
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (host.trimmed().isEmpty()) return fail(QStringLiteral("Invalid host"));
    if (port == 0) return fail(QStringLiteral("Invalid port"));
    uint64_t cur = d->state.load();
    uint64_t next = 0;
    do {
        // A failed compare_exchange reloads cur, so the phase is tested again against the fresh
        // value.
        if (phaseOf(cur) != kIdle)
            return fail(QStringLiteral("Attempting to connect while connected or connecting"));
        next = packState(attemptOf(cur) + 1, kConnecting);
    } while (!d->state.compare_exchange_weak(cur, next));
    Private* p = d.get();
    const uint64_t id = attemptOf(next);
    const QString target = host.trimmed();
    // The attempt id lets startSession notice a disconnect that arrives before the job runs.
    p->onQueue([p, id, target, port] { p->startSession(id, target, port); });
    return true;
}

bool AsyncSocket::isConnected() const {
    return phaseOf(d->state.load()) == kConnected;
}

bool AsyncSocket::isConnecting() const {
    return phaseOf(d->state.load()) == kConnecting;
}

// The state turns idle immediately, so isConnected and isConnecting report false before the close
// itself runs.
void AsyncSocket::disconnect() {
    uint64_t cur = d->state.load();
    do {
        if (phaseOf(cur) == kIdle) return; // nothing open, or its close is already on its way
    } while (!d->state.compare_exchange_weak(cur, packState(attemptOf(cur), kIdle)));
    Private* p = d.get();
    const uint64_t id = attemptOf(cur);
    p->onQueue([p, id] {
        // Matching the attempt keeps a late close from ending a newer session; with no session
        // started yet, startSession reports the disconnect instead.
        if (p->socket && p->attempt == id) p->closeSession(QString(), true);
    });
}

void AsyncSocket::writeData(const QByteArray& data, double timeout, long tag) {
    (void)tag; // no write-completion callback is offered
    Private* p = d.get();
    // The write result is not returned; failures surface only as a write timeout or a disconnect.
    p->onQueue([p, data, timeout] { p->write(data, timeout); });
}

void AsyncSocket::readDataWithTimeout(double timeout, long tag) {
    Private* p = d.get();
    // The data arrives through socketDidReadData carrying this tag.
    p->onQueue([p, timeout, tag] { p->beginRead(timeout, tag); });
}

QString AsyncSocket::connectedHost() const {
    std::lock_guard lock(d->peerMutex);
    // Empty until the delegate is told of the connection, and cleared again when the session
    // closes.
    return d->peerHost;
}

uint16_t AsyncSocket::connectedPort() const {
    std::lock_guard lock(d->peerMutex);
    return d->peerPort;
}

struct AsyncUdpSocket::Private {
    AsyncUdpSocket* owner = nullptr;
    AsyncUdpSocketDelegate* delegate = nullptr;
    KLQueue* queue = nullptr;
    std::shared_ptr<char> alive = std::make_shared<char>('\0');
    // Atomic so that localPort can be read from any thread.
    std::atomic<uint16_t> boundPort{0};
    // Queue thread only.
    QUdpSocket* socket = nullptr;
    // Empty until beginReceiving connects readyRead.
    QMetaObject::Connection receiving;

    template <typename Fn>
    bool run(Fn fn) {
        if (queue->isCurrent()) return fn();
        bool result = false;
        queue->sync([&] { result = fn(); });
        return result;
    }

    QUdpSocket* ensureSocket() {
        // Created lazily, so sendData works before any bind; the port chosen by the system is
        // recorded after each send.
        if (!socket) socket = new QUdpSocket;
        return socket;
    }

    void drain() {
        // Every waiting datagram is collected first, then all are delivered in order.
        std::vector<QNetworkDatagram> datagrams;
        while (socket->hasPendingDatagrams()) {
            QNetworkDatagram datagram = socket->receiveDatagram();
            if (!datagram.isValid()) break;
            datagrams.push_back(std::move(datagram));
        }
        if (!delegate) return;
        std::weak_ptr<char> guard = alive;
        for (const auto& datagram : datagrams) {
            delegate->udpSocketDidReceiveData(owner, datagram.data(), addressText(datagram.senderAddress()),
                                              static_cast<uint16_t>(datagram.senderPort()));
            // The delegate may destroy this socket during the callback, so delivery stops once
            // alive expires.
            if (guard.expired()) return;
        }
    }

    void tearDown() {
        alive.reset();
        if (!socket) return;
        QObject::disconnect(receiving);
        socket->close();
        socket->deleteLater();
        socket = nullptr;
    }
};

AsyncUdpSocket::AsyncUdpSocket(AsyncUdpSocketDelegate* delegate, KLQueue* delegateQueue)
    : d(std::make_unique<Private>()) {
    d->owner = this;
    d->delegate = delegate;
    d->queue = delegateQueue;
}

AsyncUdpSocket::~AsyncUdpSocket() {
    Private* p = d.get();
    if (p->queue->isCurrent())
        p->tearDown();
    else
        p->queue->sync([p] { p->tearDown(); });
}

bool AsyncUdpSocket::bindToPort(uint16_t port, QString* error) {
    Private* p = d.get();
    return p->run([p, port, error] {
        QUdpSocket* s = p->ensureSocket();
        // A socket bound by bindToPort or by an earlier send is no longer unconnected, so binding
        // again fails.
        if (s->state() != QAbstractSocket::UnconnectedState) {
            if (error) *error = QStringLiteral("Socket is already bound");
            return false;
        }
        if (!s->bind(QHostAddress::Any, port)) {
            if (error) *error = s->errorString();
            return false;
        }
        // With port 0 the system picks a port, and the real one is recorded here.
        p->boundPort = s->localPort();
        return true;
    });
}

bool AsyncUdpSocket::beginReceiving(QString* error) {
    Private* p = d.get();
    return p->run([p, error] {
        if (!p->socket || p->socket->state() != QAbstractSocket::BoundState) {
            if (error) *error = QStringLiteral("Socket is not bound");
            return false;
        }
        // A second call finds the connection already made and only returns true.
        if (!p->receiving) {
            p->receiving =
                QObject::connect(p->socket, &QUdpSocket::readyRead, p->socket, [p] { p->drain(); });
            // Datagrams that came before receiving began raise no new signal; hand them over after
            // this call returns.
            std::weak_ptr<char> guard = p->alive;
            QMetaObject::invokeMethod(
                p->socket,
                [p, guard] {
                    if (!guard.expired() && p->socket && p->socket->hasPendingDatagrams()) p->drain();
                },
                Qt::QueuedConnection);
        }
        return true;
    });
}

bool AsyncUdpSocket::sendData(const QByteArray& data, const QString& host, uint16_t port, double timeout,
                              long tag) {
    (void)timeout; // a datagram is handed to the system at once, or not at all
    (void)tag;
    if (port == 0 || host.trimmed().isEmpty()) return false;
    QHostAddress address;
    // setAddress accepts only literal addresses; a name is resolved by a blocking lookup on the
    // calling thread, preferring an IPv4 result.
    if (!address.setAddress(host.trimmed())) {
        const QList<QHostAddress> found = QHostInfo::fromName(host.trimmed()).addresses();
        if (found.isEmpty()) return false;
        const auto v4 = std::find_if(found.begin(), found.end(), [](const QHostAddress& a) {
            return a.protocol() == QAbstractSocket::IPv4Protocol;
        });
        address = v4 != found.end() ? *v4 : found.front();
    }
    Private* p = d.get();
    // data and address are captured by reference because run returns only after the job has
    // finished.
    return p->run([p, &data, &address, port] {
        QUdpSocket* s = p->ensureSocket();
        const qint64 sent = s->writeDatagram(data, address, port);
        p->boundPort = s->localPort();
        // True only when the whole datagram was accepted; an error returns -1, which gives false.
        return sent == data.size();
    });
}

uint16_t AsyncUdpSocket::localPort() const {
    // 0 until a bind or a send has opened the socket.
    return d->boundPort.load();
}
