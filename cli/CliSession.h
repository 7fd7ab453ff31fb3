#pragma once
// One run of the program: where the servers are (the options, the deployment settings, or the demo
// broker started in-process), the login, waiting for notifications against the time-out, the
// trading password, and the exit status. Every wait runs the event loop, so the library's
// notifications arrive exactly as they do in the terminal.

#include "CliOptions.h"
#include "CliOutput.h"

#include "service/KLNotificationCenter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class KLTradeService;
class SimServer;

enum CliExit : int {
    kCliOk = 0,
    kCliRefused = 1,      // the server said no (its text on standard error)
    kCliUsage = 2,        // the command line or the input was wrong
    kCliNoConnection = 3, // no connection, or no answer in time
};

// Notifications of the given names, kept from construction on (posted on the main thread).
class CliNotices {
public:
    explicit CliNotices(const QStringList& names);
    ~CliNotices();
    CliNotices(const CliNotices&) = delete;
    CliNotices& operator=(const CliNotices&) = delete;

    int count(const QString& name) const;
    QList<KLNotification> named(const QString& name) const;
    // The user info of the latest of a name; empty when none came.
    QVariantMap last(const QString& name) const;

private:
    QList<KLNotification> seen_;
};

class CliSession {
public:
    explicit CliSession(const CliOptions& options);
    ~CliSession();

    const CliOptions& options() const { return options_; }
    CliOutput& out() { return out_; }
    KLTradeService* service() const;
    bool isDemo() const { return sim_ != nullptr; }

    // Sets the servers up, logs in with the password from KAVO_PASSWORD or a prompt and, unless
    // told not to, waits for the stock list and today's lists. kCliOk or the exit status, with the
    // reason already printed.
    int login(bool waitForLists = true);
    // Unlocks trading with the trading password (KAVO_TRADING_PASSWORD or a prompt).
    int unlockTrading();

    // Runs the event loop until pred() holds; false when the time-out passes first.
    bool waitUntil(const std::function<bool()>& pred);
    // Subscribes the codes, waits until each has had a price record (the library applies them to the
    // positions and the watchlist before posting) or a short while passes, then unsubscribes; a
    // closed or silent feed leaves the prices as they were.
    void waitForFirstPrices(const QStringList& codes);
    // Runs the event loop for a while (following commands).
    void runFor(int milliseconds);

    // Print the reason and give the exit status.
    int refused(const QString& text);
    int usage(const QString& text);
    int timedOut(const QString& what);

    // A secret from the environment variable, else asked on the terminal without echo; empty
    // (and the reason printed) when neither is possible.
    QString secret(const char* variable, const QString& prompt);

private:
    int setUpServers();

    CliOptions options_;
    CliOutput out_;
    std::unique_ptr<SimServer> sim_;
    bool loginStarted_ = false;
};
