#pragma once
// How one simulated broker is set up: where it listens, where it keeps its data, its accounts and
// how its login answers. Everything has a working default, so SimConfig{} is the demo broker.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// An account to create at start.
struct SimNewAccount {
    QString login; // an e-mail address (any text with '@'), an account number (digits) or a plain name
    QString password;
    QString tradingPassword;
    QString name; // display name; empty: made from the login

    // "LOGIN:PASSWORD:TRADINGPASSWORD"; the password may itself contain ':'.
    static std::optional<SimNewAccount> parse(const QString& text) {
        const qsizetype first = text.indexOf(':');
        const qsizetype last = text.lastIndexOf(':');
        if (first <= 0 || last == first) return std::nullopt;
        SimNewAccount entry;
        entry.login = text.left(first).trimmed();
        entry.password = text.mid(first + 1, last - first - 1);
        entry.tradingPassword = text.mid(last + 1);
        if (entry.login.isEmpty() || entry.password.isEmpty() || entry.tradingPassword.isEmpty())
            return std::nullopt;
        return entry;
    }
};

// The account every fresh database gets; both its e-mail and its account number log in.
struct SimDemoAccount {
    QString email = QStringLiteral("demo@kavo.example");
    QString accountNumber = QStringLiteral("80000001");
    QString password = QStringLiteral("demo1234");
    QString tradingPassword = QStringLiteral("123456");
    QString name = QStringLiteral("Demo Investor");
};

struct SimConfig {
    // Listening. Port 0 takes any free port (SimServer::port() tells which). Addresses other than
    // loopback are refused unless allowRemote is set.
    QString listenAddress = QStringLiteral("127.0.0.1");
    uint16_t listenPort = 0;
    bool allowRemote = false;

    // SQLite file; empty keeps everything in memory for the life of the server.
    QString databaseFile;

    SimDemoAccount demo;
    QList<SimNewAccount> extraAccounts;

    // Sent in the login reply; clients act at 70 % of them.
    uint16_t keepAliveInterval = 60;
    uint16_t keyUpdateInterval = 300;

    // The error table goes out with a login only when the client holds another version.
    uint32_t errorTableVersion = 2;

    // Login answers.
    bool busy = false;            // result 2: try later
    bool upgradeRequired = false; // result 3: the client is too old
    uint8_t upgradeFlag = 0;      // in a successful login: 0 current, 3 upgrade required, other newer version
    QString redirectHost;         // non-empty: result 1, the client is sent to redirectHost:redirectPort
    uint16_t redirectPort = 0;

    // Web links are this prefix + "url=" + page ID (+ the user's token).
    QString webLinkPrefix = QStringLiteral("https://www.kavo.example/app/link?");

    // Tests of the client's old-key fallback: this many replies after each key update still go out
    // under the session key the update replaced.
    int oldKeyRepliesAfterKeyUpdate = 0;

    // Market. Synthetic instruments (codes from 10000 up) join the listed stocks for scale tests.
    int instruments = 0;
    // Continuous trading at any hour; false follows the Hong Kong timetable (see MarketClock.h).
    bool alwaysOpen = true;
    // Milliseconds between market ticks, each followed by the pushes; 0: only advanceMarket() ticks.
    int pushIntervalMs = 1000;
    // Seeds the prices, books, charts and candles, so a seed gives the same market every time.
    uint64_t seed = 1;
    // Non-zero: market logins are answered "refused" (3) with this reason.
    uint16_t marketLoginRefusal = 0;

    // History. The demo account gets a seeded past of orders, trades and daily balances over the
    // weekdays of this many days before today (0: none); only a database without any balance
    // history is seeded, so a database file is seeded once.
    int historyDays = 365;
    // Records per page of the order and trade history.
    uint32_t historyPageSize = 50;
};
