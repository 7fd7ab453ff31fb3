/*
 * Carries one command run from server setup to its exit status. setUpServers chooses explicit
 * options, existing deployment settings or an in-process demo broker. login and unlockTrading send
 * a request and then wait on a CliNotices, which records the named notifications for as long as it
 * exists. Every wait goes through waitUntil, which turns the event loop in short slices until a
 * predicate holds or the time-out passes. The destructor logs out whenever a login was started.
 */
#include "CliSession.h"

#include "core/SimDemoBroker.h"
#include "core/SimServer.h"
#include "market/KLTradingData.h"
#include "model/KLUser.h"
#include "net/KLQueue.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLDeployment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

// Every name is registered with this as the owner, so the destructor's single removeObserver call
// drops all of them.
CliNotices::CliNotices(const QStringList& names) {
    for (const QString& name : names)
        KLNotificationCenter::defaultCenter().addObserver(
            this, name, [this](const KLNotification& n) { seen_.append(n); });
}

CliNotices::~CliNotices() {
    KLNotificationCenter::defaultCenter().removeObserver(this);
}

// Counts by copying the matching notifications, which is linear in everything kept.
int CliNotices::count(const QString& name) const {
    return int(named(name).size());
}

QList<KLNotification> CliNotices::named(const QString& name) const {
    QList<KLNotification> out;
    for (const KLNotification& n : seen_)
        if (n.name == name) out.append(n);
    return out;
}

QVariantMap CliNotices::last(const QString& name) const {
    // Walks from the newest entry, so the latest notification of that name wins.
    for (auto it = seen_.crbegin(); it != seen_.crend(); ++it)
        if (it->name == name) return it->userInfo;
    return {};
}

CliSession::CliSession(const CliOptions& options) : options_(options), out_(options.json) {}

CliSession::~CliSession() {
    if (loginStarted_) {
        // Every connection is closed and the service queue idle before the process (and the demo
        // broker) goes, also after a refusal or a time-out: nothing may still run while statics die.
        KLTradeService* s = service();
        s->logout();
        s->queue()->sync([] {});
        // The empty synchronous task queues behind the logout work, and the short event-loop run
        // afterwards lets what it posts be delivered.
        runFor(50);
    }
    // The demo broker is released only after the logout, so it is still running while the
    // connection closes.
    sim_.reset();
}

KLTradeService* CliSession::service() const {
    return KLTradeService::tradeService();
}

int CliSession::setUpServers() {
    KLDeployment& deployment = KLDeployment::shared();
    // An explicit server option points both the production host and the test host at the given
    // host and port.
    if (!options_.server.isEmpty()) {
        deployment.setProductionHost(options_.host);
        deployment.setTestHost(options_.host);
        deployment.setPort(options_.port);
        return kCliOk;
    }
    if (deployment.isConfigured()) return kCliOk;

    // No broker configured: the demo broker, kept in the user's data folder between runs.
    sim_ = simStartDemoBroker(deployment);
    if (!sim_) {
        out_.error(QStringLiteral("cannot start the demo broker"));
        return kCliNoConnection;
    }
    // The demo account becomes the user only when none was given.
    if (options_.user.isEmpty()) options_.user = SimDemoAccount{}.email;
    return kCliOk;
}

QString CliSession::secret(const char* variable, const QString& prompt) {
    const QByteArray fromEnvironment = qgetenv(variable);
    // The environment wins; a variable that is set but empty counts as unset.
    if (!fromEnvironment.isEmpty()) return QString::fromUtf8(fromEnvironment);
    // Without a terminal there is no prompt, so piped input is never read as a password.
    if (!isatty(STDIN_FILENO)) {
        out_.error(
            QStringLiteral("%1 is not set and there is no terminal to ask on").arg(QLatin1String(variable)));
        return {};
    }
    // The prompt goes to standard error so that standard output holds only the command's result.
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    // If the terminal settings cannot be read, the line is read with echo on.
    const bool canHide = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH discards anything typed before the prompt, both when hiding and when restoring
        // echo.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    // A longer line is cut at 511 bytes and the rest stays unread on standard input.
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    if (canHide) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    QString text = read ? QString::fromUtf8(line) : QString();
    // Trailing line ends are stripped, so "pw\r\n" becomes "pw".
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    std::fill(std::begin(line), std::end(line), '\0');
    if (text.isEmpty()) out_.error(QStringLiteral("no password given"));
    return text;
}

int CliSession::login(bool waitForLists) {
    if (const int status = setUpServers(); status != kCliOk) return status;
    if (options_.user.isEmpty()) return usage(QStringLiteral("--user ACCOUNT is required"));
    const QString password = secret("KAVO_PASSWORD", QStringLiteral("Password for %1: ").arg(options_.user));
    if (password.isEmpty()) return kCliUsage;

    // The observers exist before the request goes out, so no answer posted during the request can
    // be missed.
    CliNotices notices({kKLNotifyLogin, kKLNotifyDisconnected, kKLNotifyStockListFinishDownload,
                        kKLNotifyOrderTodayResponsed, kKLNotifyTradeTodayResponsed,
                        kKLNotifyTriggersResponsed, kKLNotifyFavStocksDownloaded,
                        kKLNotifyAccountInfoResponsed});
    // Set before sending, so the destructor also logs out after a time-out or a refusal.
    loginStarted_ = true;
    service()->sessionLoginWithUsername(options_.user, password);
    const bool answered = waitUntil(
        [&] { return notices.count(kKLNotifyLogin) > 0 || notices.count(kKLNotifyDisconnected) > 0; });
    const QString where =
        KLDeployment::shared().productionHost() + ':' + QString::number(KLDeployment::shared().port());
    if (!answered) return timedOut(QStringLiteral("the login answer from %1").arg(where));
    if (notices.count(kKLNotifyLogin) == 0) {
        out_.error(QStringLiteral("cannot connect to %1").arg(where));
        return kCliNoConnection;
    }
    switch (notices.last(kKLNotifyLogin).value(kKLResponseResultCode).toInt()) {
    case 0:
    case 3: // logged in; a newer version exists
        break;
    case 1:
        return refused(QStringLiteral("wrong account or password"));
    case 2:
        return refused(QStringLiteral("the server is busy, try again later"));
    case 4:
        return refused(QStringLiteral("this version is too old: the server requires an upgrade"));
    default:
        return refused(QStringLiteral("login refused"));
    }
    if (!waitForLists) return kCliOk;
    // Each waitUntil starts its own deadline, so the lists get a full time-out after the login
    // answer.
    const bool loaded = waitUntil([&] {
        return notices.count(kKLNotifyAccountInfoResponsed) > 0 &&
               notices.count(kKLNotifyStockListFinishDownload) > 0 &&
               notices.count(kKLNotifyFavStocksDownloaded) > 0 &&
               notices.count(kKLNotifyOrderTodayResponsed) > 0 &&
               notices.count(kKLNotifyTradeTodayResponsed) > 0 &&
               notices.count(kKLNotifyTriggersResponsed) > 0;
    });
    return loaded ? kCliOk : timedOut(QStringLiteral("the account, the stock list and today's lists"));
}

int CliSession::unlockTrading() {
    const QString password = secret("KAVO_TRADING_PASSWORD", QStringLiteral("Trading password: "));
    if (password.isEmpty()) return kCliUsage;
    CliNotices notices({kKLNotifyOrderPasswordResponse});
    service()->orderPassowrd(password);
    if (!waitUntil([&] { return notices.count(kKLNotifyOrderPasswordResponse) > 0; }))
        return timedOut(QStringLiteral("the trading password answer"));
    const QVariantMap info = notices.last(kKLNotifyOrderPasswordResponse);
    if (info.value(kKLResponseResultCode).toInt() == 0) return kCliOk;
    const QString message = info.value(kKLResponseErrorMessage).toString();
    // The server's text is preferred; the generic reason is used only when the text is empty.
    return refused(message.isEmpty() ? QStringLiteral("wrong trading password") : message);
}

namespace {

// Runs the event loop for up to ms milliseconds, sleeping while nothing happens.
void pump(int ms) {
    QEventLoop loop;
    // The timer quits the loop after ms milliseconds even when no event arrives; until then exec
    // sleeps.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool CliSession::waitUntil(const std::function<bool()>& pred) {
    // The deadline counts from this call. pred is checked before the first pump, so a condition
    // that already holds returns at once.
    const QDeadlineTimer deadline(qint64(options_.timeoutSeconds) * 1000);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        pump(10);
    }
    return true;
}

void CliSession::waitForFirstPrices(const QStringList& codes) {
    constexpr int kPriceWaitMs = 3000;
    if (codes.isEmpty()) return;
    CliNotices notices({kKLNotifyMktTradingResponsed});
    const int observer = 0;
    service()->mktSubscribeStocks(codes, false, &observer);
    // The session time-out caps the short wait. Example: a 2 s time-out gives 2000 ms, and a 30 s
    // time-out gives 3000 ms.
    const QDeadlineTimer shortWait(qMin(kPriceWaitMs, options_.timeoutSeconds * 1000));
    // Once shortWait expires the predicate holds whether or not every code answered, so the result
    // needs no check.
    waitUntil([&] {
        QSet<QString> seen;
        for (const KLNotification& n : notices.named(kKLNotifyMktTradingResponsed))
            for (auto it = n.userInfo.cbegin(); it != n.userInfo.cend(); ++it)
                if (it.value().value<KLPriceRecordRef>()) seen.insert(it.key());
        for (const QString& code : codes)
            if (!seen.contains(code)) return shortWait.hasExpired();
        return true;
    });
    service()->mktUnsbscribeObserver(&observer);
}

void CliSession::runFor(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        pump(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
}

int CliSession::refused(const QString& text) {
    out_.error(text);
    return kCliRefused;
}

int CliSession::usage(const QString& text) {
    out_.error(text);
    return kCliUsage;
}

int CliSession::timedOut(const QString& what) {
    out_.error(QStringLiteral("no answer within %1 s: %2").arg(options_.timeoutSeconds).arg(what));
    return kCliNoConnection;
}
