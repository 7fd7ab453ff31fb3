// Load on one simulator process: many logged-in clients, each subscribed to its stocks with the
// five-level book and placing an order a second, for a measured window. Prints the price records
// delivered per second, the order round trips, and the simulator's memory and CPU over the window,
// then checks the clients against the simulator's own count of what it sent: every push and every
// order reply must have arrived.
//
//   bench_load [--clients 200] [--stocks 50] [--seconds 60] [--push-interval 100] [--sim PATH]
//
// The push interval is the simulator's tick: every subscribed stock is pushed once a tick, so 100 ms
// is 10 pushes a second per stock. Exit status 0 when nothing was lost, 1 otherwise.
#include "load_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Settings for one run. `parse()` enforces their ranges. `instruments` has no flag, so `--stocks`
// can never exceed 1000.
struct Options {
    int clients = 200;
    int stocks = 50;
    int seconds = 60;
    int pushIntervalMs = 100;
    int instruments = 1000; // synthetic instruments the clients spread their subscriptions over
    // Defaults to a path fixed at build time; `--sim` replaces it.
    QString simulator = QStringLiteral(KAVO_SIM_PATH);
};

// Reads flag and value pairs from the argument after the program name. A trailing flag with no
// value, an unknown flag or a value that is not an integer fails the whole parse, and main then
// prints the usage line and exits with 2. For example, `--clients 10 --stocks` fails because the
// last flag has no value.
std::optional<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& name = args[i];
        // Checked before the value is taken, so `++i` never reads past the end of the list.
        if (i + 1 >= args.size()) return std::nullopt;
        const QString value = args[++i];
        bool ok = true;
        if (name == QLatin1String("--clients"))
            o.clients = value.toInt(&ok);
        else if (name == QLatin1String("--stocks"))
            o.stocks = value.toInt(&ok);
        else if (name == QLatin1String("--seconds"))
            o.seconds = value.toInt(&ok);
        else if (name == QLatin1String("--push-interval"))
            o.pushIntervalMs = value.toInt(&ok);
        else if (name == QLatin1String("--sim"))
            o.simulator = value;
        else
            return std::nullopt;
        if (!ok) return std::nullopt;
    }
    // A client takes `stocks` consecutive codes modulo `instruments`, so allowing `stocks` above
    // `instruments` would repeat codes within one client.
    if (o.clients < 1 || o.stocks < 1 || o.stocks > o.instruments || o.seconds < 1 || o.pushIntervalMs < 1)
        return std::nullopt;
    return o;
}

// Runs the event loop until done() or the time is up; sleeps while nothing happens.
bool waitFor(const std::function<bool()>& done, int ms) {
    // The deadline runs from this call, so each wait gets its own budget of `ms`.
    QDeadlineTimer deadline(ms);
    QTimer wake; // so the condition is looked at even when no event comes
    // The 20 ms timer gives the blocking `processEvents` below an event to wake on even when the
    // sockets are quiet. Without it a condition such as elapsed time would only be re-checked on
    // the next network event.
    wake.start(20);
    while (!done()) {
        // A false return is ignored by most callers, which read the clients' stages afterwards
        // instead.
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Resident memory of a process in MiB, from /proc.
double residentMiB(qint64 pid) {
    // Linux only. A process that has exited or a file without the field gives 0, which then
    // appears as a 0 MiB sample.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QString text = QString::fromLatin1(f.readAll());
    // `VmRSS` is in kB, so "VmRSS: 51200 kB" gives 50.0 MiB.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(text);
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : 0;
}

// CPU seconds (user + system) a process has used, from /proc.
double cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QString text = QString::fromLatin1(f.readAll());
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // After the closing parenthesis and its space, field 0 is the state. Fields 11 and 12 are then
    // utime and stime in clock ticks.
    if (fields.size() < 13) return 0;
    // Ticks divided by ticks per second give seconds: 250 user plus 50 system ticks at 100 per
    // second is 3.0 s.
    return (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

// CPU used by this process, which runs every client on one event loop.
double ownCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are summed separately and then combined, so 1 s 600000 µs plus 0 s
    // 500000 µs gives 2.1 s.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Expects an ascending vector. The index is the floor of p percent of the size, clamped to the
// last element for p = 100. With 1000 round trips, p99 reads index 990 and p99.9 reads index 999.
double percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const size_t i = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())));
    return sorted[i];
}

// The simulator as a child process: its port from the first line, its final counts from the last.
class Simulator {
public:
    // Port 0 lets the system choose a free port, which the simulator reports on its first line.
    // Its database lives in the run's temporary directory. Each account is passed as
    // login:password:trading password. Returns true only once that port line has been read.
    bool start(const Options& o, const QString& dir, const std::vector<LoadAccount>& accounts) {
        QStringList args = {QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:0"),
                            QStringLiteral("--db"),
                            dir + QStringLiteral("/load.sqlite"),
                            QStringLiteral("--push-interval"),
                            QString::number(o.pushIntervalMs),
                            QStringLiteral("--instruments"),
                            QString::number(o.instruments),
                            QStringLiteral("--history-days"),
                            QStringLiteral("0")};
        for (const LoadAccount& a : accounts)
            args << QStringLiteral("--account")
                 << QString::fromStdString(a.login + ':' + a.password + ':' + a.tradingPassword);
        // Merged channels let `read()` see the port and summary lines whichever stream the
        // simulator writes them to.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // Connected before `start()` so the first output line cannot arrive unobserved.
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { read(); });
        process_.start(o.simulator, args);
        if (!process_.waitForStarted(10000)) return false;
        // Up to five minutes for start-up. The wait ends early if the process exits, and then
        // `port_` is still 0, so false is returned.
        return waitFor([this] { return port_ != 0 || process_.state() == QProcess::NotRunning; }, 300000) &&
               port_ != 0;
    }

    // Ends it (SIGTERM) and waits for its final counts.
    bool stop() {
        // True only if the process exited within 60 s and its summary line was parsed. Otherwise
        // the counts below stay 0.
        process_.terminate();
        return waitFor([this] { return process_.state() == QProcess::NotRunning; }, 60000) && served_;
    }

    qint64 pid() const { return process_.processId(); }
    uint16_t port() const { return port_; }
    // Filled from the simulator's summary line. They cover its whole life, not just the measured
    // window.
    uint64_t replies = 0, pushes = 0, priceRecords = 0;
    int logLines = 0;

private:
    void read() {
        // Static, so the patterns are compiled once for all reads.
        static const QRegularExpression listening(QStringLiteral("listening on [^ ]+:(\\d+)"));
        static const QRegularExpression served(
            QStringLiteral("sent (\\d+) replies and (\\d+) pushes \\((\\d+) price records\\)"));
        // Only whole lines are taken; a partial line stays buffered until its newline arrives.
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine());
            ++logLines;
            if (const auto m = listening.match(line); m.hasMatch()) port_ = uint16_t(m.captured(1).toUInt());
            if (const auto m = served.match(line); m.hasMatch()) {
                replies = m.captured(1).toULongLong();
                pushes = m.captured(2).toULongLong();
                priceRecords = m.captured(3).toULongLong();
                served_ = true;
            }
        }
    }

    QProcess process_;
    uint16_t port_ = 0;
    bool served_ = false;
};

// Sums over every client. Main takes it before the window, after it and at the end, and subtracts
// where a rate over the window is wanted.
struct Totals {
    uint64_t records = 0, pushes = 0, malformed = 0, sent = 0, accepted = 0, refused = 0, outstanding = 0,
             bytes = 0;
};

Totals totals(const std::vector<std::unique_ptr<LoadClient>>& clients) {
    Totals t;
    for (const auto& c : clients) {
        t.records += c->priceRecords;
        t.pushes += c->pushes;
        t.malformed += c->malformedPushes;
        t.sent += c->ordersSent;
        t.accepted += c->ordersAccepted;
        t.refused += c->ordersRefused;
        // The number of orders still waiting for a reply, summed across clients.
        t.outstanding += c->outstandingOrders();
        t.bytes += c->bytesIn();
    }
    return t;
}

int countIn(const std::vector<std::unique_ptr<LoadClient>>& clients, LoadClient::Stage stage) {
    return int(std::count_if(clients.begin(), clients.end(),
                             [stage](const auto& c) { return c->stage() == stage; }));
}

} // namespace

// Exit status 2 means the arguments were bad or setup failed. Status 1 means a client failed or
// something was lost.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::optional<Options> parsed = parse(QCoreApplication::arguments());
    if (!parsed) {
        std::fprintf(
            stderr,
            "usage: bench_load [--clients N] [--stocks N] [--seconds N] [--push-interval MS] [--sim PATH]\n");
        return 2;
    }
    const Options o = *parsed;
    // Removed with its contents when main returns; it holds the simulator's database.
    QTemporaryDir dir;
    if (!dir.isValid()) return 2;

    std::vector<LoadAccount> accounts;
    // Client i's account: a login numbered from i, password "load-pw-i", and a trading password of
    // "13579" followed by the last digit of i (i = 12 gives "135792").
    for (int i = 0; i < o.clients; ++i) {
        char login[40];
        std::snprintf(login, sizeof login, "load-%03d@kavo.example", i);
        accounts.push_back({login, "load-pw-" + std::to_string(i), "13579" + std::to_string(i % 10)});
    }

    QElapsedTimer phase;
    phase.start();
    Simulator sim;
    // Accounts are passed on the command line, so they exist before any client connects.
    if (!sim.start(o, dir.path(), accounts)) {
        std::fprintf(stderr, "bench_load: the simulator %s did not start\n", qPrintable(o.simulator));
        return 2;
    }
    std::printf("simulator pid %lld on port %u with %d accounts, up in %.1f s\n", sim.pid(), sim.port(),
                o.clients, double(phase.elapsed()) / 1000.0);

    // Each client its own run of consecutive synthetic instruments, so the runs overlap.
    std::vector<std::unique_ptr<LoadClient>> clients;
    // Client i starts at code offset i*37. With 1000 instruments and 50 stocks, client 0 gets
    // 10000 to 10049 and client 1 gets 10037 to 10086, sharing 13 codes. Client 27 starts at 10999
    // and wraps to 10000.
    for (int i = 0; i < o.clients; ++i) {
        std::vector<std::string> codes;
        for (int k = 0; k < o.stocks; ++k)
            codes.push_back(std::to_string(10000 + (i * 37 + k) % o.instruments));
        clients.push_back(std::make_unique<LoadClient>(i, accounts[size_t(i)], std::move(codes)));
    }
    // Restarted so the login phase is timed apart from the simulator's start-up.
    phase.restart();
    for (auto& c : clients)
        c->start(sim.port());
    // Clients stuck in an earlier stage keep this false until the ten-minute wait below gives up.
    const auto settled = [&] {
        return countIn(clients, LoadClient::Stage::Ready) + countIn(clients, LoadClient::Stage::Failed) ==
               o.clients;
    };
    waitFor(settled, 600000);
    const int ready = countIn(clients, LoadClient::Stage::Ready);
    std::printf("%d of %d clients logged in, unlocked and subscribed in %.1f s\n", ready, o.clients,
                double(phase.elapsed()) / 1000.0);
    // Any client not Ready aborts before measuring, including one still mid-login after the
    // timeout, whose failure text is then empty.
    for (const auto& c : clients)
        if (c->stage() != LoadClient::Stage::Ready) {
            std::printf("client %d: %s\n", c->index(), qPrintable(c->failure()));
            sim.stop();
            return 1;
        }

    // The measured window.
    for (auto& c : clients)
        c->countGaps = true;
    // Taken after the Ready stage, so records that arrived while other clients were still logging
    // in are left out of the window's rates.
    const Totals before = totals(clients);
    const double simCpuBefore = cpuSeconds(sim.pid());
    const double ownCpuBefore = ownCpuSeconds();
    // One sample now, one a second from the sampler, and a last one after the window.
    std::vector<double> memory = {residentMiB(sim.pid())};
    // One repeating timer per client. `PreciseTimer` keeps each client close to one order a
    // second.
    std::vector<std::unique_ptr<QTimer>> orderTimers;
    for (size_t i = 0; i < clients.size(); ++i) {
        auto timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(1000);
        LoadClient* c = clients[i].get();
        QObject::connect(timer.get(), &QTimer::timeout, [c] { c->placeOrder("00005", 400); });
        QTimer* t = timer.get();
        // Spread over the second, so the orders arrive evenly rather than in one burst.
        QTimer::singleShot(int(i * 1000 / clients.size()), t, [t, c] {
            c->placeOrder("00005", 400);
            t->start();
        });
        orderTimers.push_back(std::move(timer));
    }
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { memory.push_back(residentMiB(sim.pid())); });
    sampler.start(1000);
    QTimer keepAlive;
    // Every 20 s, each Ready client sends a keep-alive on both of its connections.
    QObject::connect(&keepAlive, &QTimer::timeout, [&] {
        for (auto& c : clients)
            c->keepAlive();
    });
    keepAlive.start(20000);
    phase.restart();
    // The window ends after the set seconds or at the first failed client. The extra 5 s deadline
    // only guards the wait itself.
    waitFor(
        [&] {
            return phase.elapsed() >= o.seconds * 1000 || countIn(clients, LoadClient::Stage::Failed) > 0;
        },
        o.seconds * 1000 + 5000);
    // The measured length, not the requested one, divides every rate, so a window cut short by a
    // failure still gives per-second figures.
    const double window = double(phase.elapsed()) / 1000.0;
    // Destroying the timers stops further orders, including first orders not yet placed.
    orderTimers.clear();
    sampler.stop();
    keepAlive.stop();
    const Totals during = totals(clients);
    const double simCpu = cpuSeconds(sim.pid()) - simCpuBefore;
    const double ownCpu = ownCpuSeconds() - ownCpuBefore;
    memory.push_back(residentMiB(sim.pid()));
    // The worst gap is taken across all clients. Gap counting is then switched off so the drain
    // and unsubscribe phase does not count.
    qint64 worstGap = 0;
    for (const auto& c : clients) {
        worstGap = std::max(worstGap, c->worstPushGapMs);
        c->countGaps = false;
    }

    // Every order answered, every subscription cancelled (so the server's count is final), then the
    // server's own figures.
    waitFor([&] { return totals(clients).outstanding == 0; }, 30000);
    // Only Ready clients send the cancel.
    for (auto& c : clients)
        c->unsubscribe();
    // Waits up to 30 s for every client to reach Done or Failed.
    waitFor(
        [&] {
            return countIn(clients, LoadClient::Stage::Done) + countIn(clients, LoadClient::Stage::Failed) ==
                   o.clients;
        },
        30000);
    const Totals end = totals(clients);
    // Stopped only after the cancels were answered, so the simulator's summary covers every push
    // it will ever make.
    const bool stopped = sim.stop();

    // All round trips of all clients, including replies that arrived after the window closed.
    std::vector<double> trips;
    for (const auto& c : clients)
        trips.insert(trips.end(), c->roundTripsMs.begin(), c->roundTripsMs.end());
    std::sort(trips.begin(), trips.end());
    const double records = double(during.records - before.records);
    // Scheduled records are clients times stocks times ticks a second times the window: 200 × 50 ×
    // 10 × 60 gives 6,000,000.
    const double expected = double(o.clients) * o.stocks * (1000.0 / o.pushIntervalMs) * window;

    std::printf(
        "window %.1f s: %d clients x %d stocks with the book, ticks every %d ms, an order a second each\n",
        window, o.clients, o.stocks, o.pushIntervalMs);
    std::printf("price records delivered: %.0f/s (%.0f%% of %.0f/s scheduled), %.0f pushes/s, %.1f MB/s in\n",
                records / window, 100.0 * records / expected, expected / window,
                double(during.pushes - before.pushes) / window,
                double(during.bytes - before.bytes) / window / 1e6);
    std::printf("longest silence of a client's price pushes: %lld ms\n", static_cast<long long>(worstGap));
    std::printf("orders: %llu sent, %llu accepted, %llu refused; round trip ms p50 %.2f p90 %.2f p99 %.2f "
                "p99.9 %.2f max %.2f\n",
                static_cast<unsigned long long>(end.sent), static_cast<unsigned long long>(end.accepted),
                static_cast<unsigned long long>(end.refused), percentile(trips, 50), percentile(trips, 90),
                percentile(trips, 99), percentile(trips, 99.9), trips.empty() ? 0.0 : trips.back());
    // Lowest and highest of all memory samples; the middle figure is the sample at half the
    // vector's length.
    const auto [low, high] = std::minmax_element(memory.begin(), memory.end());
    std::printf("simulator memory MiB: %.1f at the start, %.1f at the middle, %.1f at the end (lowest %.1f, "
                "highest %.1f)\n",
                memory.front(), memory[memory.size() / 2], memory.back(), *low, *high);
    // Given as a share of one core: 30 CPU seconds over a 60 s window prints 50%.
    std::printf("CPU over the window: simulator %.0f%% of a core, clients %.0f%%\n", 100.0 * simCpu / window,
                100.0 * ownCpu / window);

    bool lost = false;
    if (!stopped) {
        std::printf("the simulator gave no final counts\n");
        lost = true;
    } else {
        std::printf("simulator sent %llu price records in %llu pushes; clients received %llu records, %llu "
                    "malformed pushes\n",
                    static_cast<unsigned long long>(sim.priceRecords),
                    static_cast<unsigned long long>(sim.pushes), static_cast<unsigned long long>(end.records),
                    static_cast<unsigned long long>(end.malformed));
        // Uses the end totals, not the window, because the simulator counts over its whole run.
        lost = sim.priceRecords != end.records || end.malformed != 0;
    }
    // An order is lost if it is still pending or if sent does not equal accepted plus refused.
    if (end.outstanding != 0 || end.sent != end.accepted + end.refused) {
        std::printf("%llu order replies never arrived\n", static_cast<unsigned long long>(end.outstanding));
        lost = true;
    }
    for (const auto& c : clients)
        if (c->stage() == LoadClient::Stage::Failed) {
            std::printf("client %d failed: %s\n", c->index(), qPrintable(c->failure()));
            lost = true;
        }
    std::printf(lost ? "LOST: see above\n" : "nothing lost: every push and every order reply arrived\n");
    return lost ? 1 : 0;
}
