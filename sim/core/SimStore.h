#pragma once
// The simulator's database: accounts with their passwords, each account's numbered settings, and
// tips. SQLite through QtSql, one connection per server, used only on the server's thread. Every
// value from outside goes in through bound parameters.

#include "core/SimConfig.h"
#include "protocol/kv_keys.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct SimAccount {
    uint64_t userId = 0;
    QString accountNumber; // digits, e.g. "80000001"
    QString loginName;     // e-mail or other login name, lower case; may be empty
    QString identifier;
    QString name;
    uint8_t userState = 2; // open and trading; 0 and 1 are accounts not opened yet, 4 trading prohibited
    uint32_t serviceType = 1;
    uint32_t accountType = 0;
    QString loginHash;    // see SimPassword.h
    kv_key loginDigest{}; // kept: it opens the login envelope
    QString tradingHash;  // empty: no trading password; only the salted hash is kept

    bool hasTradingPassword() const { return !tradingHash.isEmpty(); }
};

using SimSetting = std::pair<uint16_t, uint32_t>; // key, value

struct SimTipCount {
    uint16_t type = 0;
    uint16_t count = 0;
};

class SimStore {
public:
    // path empty: an in-memory database that lives as long as the store is open.
    explicit SimStore(QString path);
    ~SimStore();
    SimStore(const SimStore&) = delete;
    SimStore& operator=(const SimStore&) = delete;

    // Opens the database and creates what is missing; false (and a log line) when it cannot.
    bool open();
    void close();

    // Accounts. A login is an account number or a login name (e-mail), the latter in any case.
    std::optional<SimAccount> findAccount(const QString& login) const;
    std::optional<SimAccount> account(uint64_t userId) const;
    // Creates the demo account unless an account with its number or e-mail exists.
    bool ensureDemoAccount(const SimDemoAccount& demo);
    // A new account; nothing when its login is taken or it cannot be stored.
    std::optional<SimAccount> addAccount(const SimNewAccount& entry);
    bool setLoginPassword(uint64_t userId, const kv_key& digest);
    bool setTradingPassword(uint64_t userId, const kv_key& digest);
    bool setUserState(uint64_t userId, uint8_t state);

    // Settings. storeSettings returns the pairs whose value is new or different (nothing on failure).
    std::optional<std::vector<SimSetting>> storeSettings(uint64_t userId,
                                                         const std::vector<SimSetting>& pairs);
    std::vector<SimSetting> settings(uint64_t userId, const std::vector<uint16_t>& keys) const;

    // Tips: status 0 is unread.
    std::optional<uint32_t> addTip(uint64_t userId, uint16_t type, const QString& text);
    std::vector<SimTipCount> unreadTipCounts(uint64_t userId) const;
    uint32_t tipCount(uint64_t userId) const;
    // False when the tip is not one of this account's.
    bool markTip(uint64_t userId, uint32_t tipId, uint8_t status);

    // The QtSql connection name, for the broker's tables kept in the same database.
    QString connectionName() const { return connection_; }

private:
    bool createSchema();
    bool insertAccount(SimAccount account, const QString& password, const QString& tradingPassword);
    QString nextAccountNumber() const;
    uint64_t nextUserId() const;

    QString path_;
    QString connection_; // unique per store
    bool open_ = false;
};
