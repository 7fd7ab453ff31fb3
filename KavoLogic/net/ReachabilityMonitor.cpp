#include "net/ReachabilityMonitor.h"

#include "service/KLNotificationCenter.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <memory>

const char* const kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

namespace {
// A probe that has not connected by then counts as unreachable.
constexpr int kProbeTimeoutMs = 3000;
} // namespace

struct ReachabilityMonitor::Private {
    ReachabilityMonitor* owner = nullptr;
    QString host;
    uint16_t port = 0;
    int intervalMs = 0;
    std::atomic<State> state{State::Unknown};

    QTimer timer;
    // Parent of the probe and context of its timers: deleting it cancels them.
    QObject* work = nullptr;
    // Callbacks of a check carry its number and the guard, so a late one of an ended check, or of a
    // destroyed monitor, does nothing.
    uint64_t generation = 0;
    std::shared_ptr<char> alive = std::make_shared<char>('\0');

    template <typename Fn>
    auto guarded(Fn fn) {
        return [this, guard = std::weak_ptr<char>(alive), gen = generation, fn](auto&&...) {
            if (!guard.expired() && gen == generation) fn();
        };
    }

    void check() {
        if (work) return; // the previous check is still running
        ++generation;
        work = new QObject;
        if (QHostAddress().setAddress(host)) {
            // An address needs no lookup (a lookup would ask for its name instead).
            QTimer::singleShot(0, work, guarded([this] { probe(); }));
            return;
        }
        const uint64_t gen = generation;
        std::weak_ptr<char> guard = alive;
        // No context object: Qt 6.4 leaks the callback of a lookup whose context is gone first. The
        // answer comes back on this thread all the same; the guard makes a late one harmless.
        QHostInfo::lookupHost(host, [this, gen, guard](const QHostInfo& info) {
            if (guard.expired() || gen != generation) return;
            if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
                finish(false);
            else
                probe();
        });
    }

    void probe() {
        if (port == 0) {
            finish(true);
            return;
        }
        auto* socket = new QTcpSocket(work);
        QObject::connect(socket, &QTcpSocket::connected, work, guarded([this] { finish(true); }));
        QObject::connect(socket, &QTcpSocket::errorOccurred, work, guarded([this] { finish(false); }));
        QTimer::singleShot(kProbeTimeoutMs, work, guarded([this] { finish(false); }));
        // By name: the socket tries each address the name has, in the system's order.
        socket->connectToHost(host, port);
    }

    void finish(bool reachable) {
        // Called from the probe's own signals: its objects go once those have returned.
        endCheck(true);
        const State next = reachable ? State::Reachable : State::Unreachable;
        if (state.exchange(next) == next) return;
        QVariantMap userInfo{{QStringLiteral("Reachable"), reachable}, {QStringLiteral("Host"), host}};
        KLNotificationCenter::defaultCenter().postOnMainQueue(
            QString::fromLatin1(kNetworkReachabilityChangedNotification),
            QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(owner)), userInfo);
    }

    void endCheck(bool later) {
        ++generation;
        // A lookup in flight is left to finish on its own (aborting one in Qt 6.4 leaks its
        // callback); its answer is then ignored.
        if (!work) return;
        if (later)
            work->deleteLater();
        else
            delete work;
        work = nullptr;
    }
};

ReachabilityMonitor::ReachabilityMonitor(const QString& host, uint16_t port, int intervalMs)
    : d(std::make_unique<Private>()) {
    d->owner = this;
    d->host = host.trimmed();
    d->port = port;
    d->intervalMs = intervalMs;
    QObject::connect(&d->timer, &QTimer::timeout, [p = d.get()] { p->check(); });
}

ReachabilityMonitor::~ReachabilityMonitor() {
    stop();
    d->alive.reset();
}

QString ReachabilityMonitor::host() const {
    return d->host;
}

void ReachabilityMonitor::start() {
    if (d->timer.isActive()) return;
    if (d->intervalMs > 0) d->timer.start(d->intervalMs);
    d->check();
}

void ReachabilityMonitor::stop() {
    d->timer.stop();
    d->endCheck(false);
}

ReachabilityMonitor::State ReachabilityMonitor::state() const {
    return d->state.load();
}
