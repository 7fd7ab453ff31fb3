// kavo-sim: the simulated broker as a program.
//   kavo-sim [--listen 127.0.0.1:9527] [--db FILE] [--account LOGIN:PASSWORD:TRADINGPASSWORD]...
//            [--instruments N] [--always-open | --timetable] [--push-interval MS] [--seed N]
//            [--history-days N]
// Runs until SIGINT or SIGTERM.

#include "core/SimServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends stay -1 until socketpair fills them. The handler writes to the second end and the
// notifier reads the first.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // write is among the calls POSIX allows inside a signal handler. Its result is discarded
    // because the handler can do nothing else with it.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop through a socket pair, as a handler may do nothing more.
bool quitOnSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return false;
    // Parented to app, so it is deleted along with it.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        // Disabled on the first signal, so quit is requested once. Bytes from later signals are
        // never read.
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    // Both handlers must install. Any false here, including a socketpair failure, makes main exit.
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

bool splitHostPort(const QString& text, QString& host, uint16_t& port) {
    // Splitting at the last colon lets an IPv6 host keep its own colons. "[::1]:80" gives host
    // "::1" and port 80, and "localhost:8080" gives "localhost" and 8080.
    const qsizetype colon = text.lastIndexOf(':');
    // A missing colon (-1) or a colon at index 0, which leaves an empty host, is refused.
    if (colon <= 0) return false;
    bool ok = false;
    // An empty or non-numeric port fails toUInt. Values above 65535 are refused, while 0 passes.
    const uint value = text.mid(colon + 1).toUInt(&ok);
    if (!ok || value > 65535) return false;
    // host and port are written only on success, so the caller's values stay as they were after a
    // failure.
    host = text.left(colon);
    if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
    port = uint16_t(value);
    return true;
}

// Exit status 2 marks bad arguments, set apart from status 1 when the server fails to start.
int fail(const QString& message) {
    std::fprintf(stderr, "kavo-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before parser.process, which reads the application's arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavo-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated broker for the Kavo trading terminal."));
    parser.addHelpOption();
    // Options given a value name take an argument. Those without one are flags, read with isSet.
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on."),
                                    QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:9527"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("SQLite database file (default: in memory, gone at exit)."),
                                QStringLiteral("FILE"));
    const QCommandLineOption account(QStringLiteral("account"),
                                     QStringLiteral("Add an account (repeatable)."),
                                     QStringLiteral("LOGIN:PASSWORD:TRADINGPASSWORD"));
    const QCommandLineOption allowRemote(QStringLiteral("allow-remote"),
                                         QStringLiteral("Allow listening on a non-loopback address."));
    const QCommandLineOption keepAlive(QStringLiteral("keep-alive"),
                                       QStringLiteral("Keep-alive interval sent at login (default 60)."),
                                       QStringLiteral("SECONDS"));
    const QCommandLineOption keyUpdate(QStringLiteral("key-update"),
                                       QStringLiteral("Key-update interval sent at login (default 300)."),
                                       QStringLiteral("SECONDS"));
    const QCommandLineOption errorVersion(QStringLiteral("error-table-version"),
                                          QStringLiteral("Version of the error-message table (default 2)."),
                                          QStringLiteral("N"));
    const QCommandLineOption busy(QStringLiteral("busy"),
                                  QStringLiteral("Answer every login with \"busy\"."));
    const QCommandLineOption upgrade(QStringLiteral("upgrade-required"),
                                     QStringLiteral("Answer every login with \"upgrade required\"."));
    const QCommandLineOption redirect(QStringLiteral("redirect"),
                                      QStringLiteral("Send every login elsewhere."),
                                      QStringLiteral("HOST:PORT"));
    const QCommandLineOption webLink(QStringLiteral("web-link-prefix"),
                                     QStringLiteral("Prefix of the web links sent at login."),
                                     QStringLiteral("URL"));
    const QCommandLineOption instruments(QStringLiteral("instruments"),
                                         QStringLiteral("Add N synthetic instruments (codes from 10000 up)."),
                                         QStringLiteral("N"));
    const QCommandLineOption alwaysOpen(QStringLiteral("always-open"),
                                        QStringLiteral("Continuous trading at any hour (the default)."));
    const QCommandLineOption timetable(QStringLiteral("timetable"),
                                       QStringLiteral("Follow the Hong Kong trading hours instead."));
    const QCommandLineOption pushInterval(QStringLiteral("push-interval"),
                                          QStringLiteral("Milliseconds between market ticks (default 1000)."),
                                          QStringLiteral("MS"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the simulated market (default 1)."),
                                  QStringLiteral("N"));
    const QCommandLineOption historyDays(
        QStringLiteral("history-days"),
        QStringLiteral("Days of seeded past orders, trades and balances for the demo account of a new "
                       "database (default 365, 0 for none)."),
        QStringLiteral("N"));
    // An option missing from this list is unknown to the parser, and process refuses it on the
    // command line.
    parser.addOptions({listen, db, account, allowRemote, keepAlive, keyUpdate, errorVersion, busy, upgrade,
                       redirect, webLink, instruments, alwaysOpen, timetable, pushInterval, seed,
                       historyDays});
    // process prints help and exits for --help. It prints an error and exits for an unknown option
    // or a missing value.
    parser.process(app);

    SimConfig config;
    // --listen has a default, so there is always text to split here.
    if (!splitHostPort(parser.value(listen), config.listenAddress, config.listenPort))
        return fail(QStringLiteral("--listen needs HOST:PORT"));
    config.allowRemote = parser.isSet(allowRemote);
    // QHostAddress parses only literal addresses. "localhost" is therefore mapped by hand, and any
    // other host name leaves the address null and is refused.
    const QHostAddress address(config.listenAddress == QLatin1String("localhost")
                                   ? QStringLiteral("127.0.0.1")
                                   : config.listenAddress);
    if (address.isNull()) return fail(QStringLiteral("--listen needs an IP address"));
    if (!address.isLoopback() && !config.allowRemote)
        return fail(QStringLiteral("%1 is not a loopback address; add --allow-remote to listen on it anyway")
                        .arg(config.listenAddress));
    config.databaseFile = parser.value(db);
    // Each repeated --account is parsed in order, and the first malformed one ends the program.
    for (const QString& entry : parser.values(account)) {
        const auto parsed = SimNewAccount::parse(entry);
        if (!parsed) return fail(QStringLiteral("--account needs LOGIN:PASSWORD:TRADINGPASSWORD"));
        config.extraAccounts.append(*parsed);
    }
    // ok starts true and changes only through a parse. Each parse is checked right after it, and
    // every failure returns, so no check sees an earlier option's result.
    bool ok = true;
    // toUShort fails above 65535 as well as on non-numbers.
    if (parser.isSet(keepAlive)) config.keepAliveInterval = parser.value(keepAlive).toUShort(&ok);
    if (!ok) return fail(QStringLiteral("--keep-alive needs seconds"));
    if (parser.isSet(keyUpdate)) config.keyUpdateInterval = parser.value(keyUpdate).toUShort(&ok);
    if (!ok) return fail(QStringLiteral("--key-update needs seconds"));
    if (parser.isSet(errorVersion)) config.errorTableVersion = parser.value(errorVersion).toUInt(&ok);
    if (!ok) return fail(QStringLiteral("--error-table-version needs a number"));
    config.busy = parser.isSet(busy);
    config.upgradeRequired = parser.isSet(upgrade);
    if (parser.isSet(redirect) &&
        !splitHostPort(parser.value(redirect), config.redirectHost, config.redirectPort))
        return fail(QStringLiteral("--redirect needs HOST:PORT"));
    if (parser.isSet(webLink)) config.webLinkPrefix = parser.value(webLink);
    // A negative count parses but is refused.
    if (parser.isSet(instruments)) config.instruments = parser.value(instruments).toInt(&ok);
    if (!ok || config.instruments < 0) return fail(QStringLiteral("--instruments needs a count"));
    // Both flags together are an error. Alone, --always-open changes nothing, because always-open
    // is the default.
    if (parser.isSet(alwaysOpen) && parser.isSet(timetable))
        return fail(QStringLiteral("--always-open and --timetable exclude each other"));
    config.alwaysOpen = !parser.isSet(timetable);
    if (parser.isSet(pushInterval)) config.pushIntervalMs = parser.value(pushInterval).toInt(&ok);
    // Zero or a negative interval is refused along with text that is not a number.
    if (!ok || config.pushIntervalMs <= 0) return fail(QStringLiteral("--push-interval needs milliseconds"));
    if (parser.isSet(seed)) config.seed = parser.value(seed).toULongLong(&ok);
    if (!ok) return fail(QStringLiteral("--seed needs a number"));
    // 0 passes and, by the option's help text, seeds no history.
    if (parser.isSet(historyDays)) config.historyDays = parser.value(historyDays).toInt(&ok);
    if (!ok || config.historyDays < 0) return fail(QStringLiteral("--history-days needs a count of days"));

    // Handlers go in before the server starts. A signal that arrives before exec leaves its byte
    // in the socket, and the loop quits as soon as it runs.
    if (!quitOnSignals(app)) return fail(QStringLiteral("cannot install the signal handlers"));
    SimServer server(config);
    // Start failure exits with status 1, kept apart from the argument errors' 2.
    if (!server.start()) return 1;

    std::printf("kavo-sim listening on %s:%u\n", qPrintable(server.address()), server.port());
    std::printf("demo account: login %s or %s, password %s, trading password %s\n",
                qPrintable(config.demo.email), qPrintable(config.demo.accountNumber),
                qPrintable(config.demo.password), qPrintable(config.demo.tradingPassword));
    if (config.databaseFile.isEmpty()) std::printf("no --db given: accounts and settings last until exit\n");
    // stdout is fully buffered when it is not a terminal. Flushing here lets a reading process see
    // the banner before the event loop blocks.
    std::fflush(stdout);

    // Returns once the signal notifier calls quit, and its status becomes the exit code.
    const int status = QCoreApplication::exec();
    server.stop();
    // The counts are read after stop and printed as the last output.
    const SimTraffic traffic = server.trafficCounts();
    std::printf("kavo-sim served %llu requests; sent %llu replies and %llu pushes (%llu price records)\n",
                static_cast<unsigned long long>(traffic.requests),
                static_cast<unsigned long long>(traffic.replies),
                static_cast<unsigned long long>(traffic.pushes),
                static_cast<unsigned long long>(traffic.priceRecords));
    return status;
}
