/*
 * Keeps accounts, per-user settings and tips in SQLite through a QSqlDatabase connection named
 * uniquely for each store. open() adds that connection (to a file, or in memory when the path is
 * empty), turns on a write-ahead log for files and creates the schema. Every other method looks
 * the connection up by name without opening it, so open() must come first. New accounts get the
 * next user ID and account number above those stored, and keep a salted login hash next to the
 * login digest that sessions use as the login key. Settings are written in one transaction that
 * reports only real changes, and unread tips are counted per type.
 */
#include "core/SimStore.h"

#include "core/SimLog.h"
#include "core/SimPassword.h"
#include "core/SimSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <cstring>

namespace {

constexpr int kSchemaVersion = 1;
// The lowest user ID and account number handed out; later ones continue above the largest stored
// value.
constexpr uint64_t kFirstUserId = 1000001;
constexpr qint64 kFirstAccountNumber = 80000001;

// Atomic so stores made on different threads still get distinct connection names, since Qt keeps
// one connection per name.
std::atomic<int> connectionCounter{0};

bool run(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
    return simSqlRun(query, sql, values, "database");
}

QVariant id(uint64_t userId) {
    return QVariant::fromValue(qint64(userId));
}

QByteArray bytes(const kv_key& key) {
    return QByteArray(reinterpret_cast<const char*>(key.data()), qsizetype(key.size()));
}

// A value of any other length, NULL included, leaves the key value-initialised.
kv_key keyFrom(const QVariant& value) {
    kv_key key{};
    const QByteArray b = value.toByteArray();
    if (b.size() == qsizetype(key.size())) std::memcpy(key.data(), b.constData(), key.size());
    return key;
}

// accountFrom reads by position and insertAccount binds 12 values, both in this column order.
const char* kAccountColumns = "user_id, account_no, login_name, identifier, name, user_state, service_type, "
                              "account_type, login_hash, login_md5, trade_hash, trade_md5";

// Indices follow kAccountColumns: 0 is user_id, 9 login_md5, 10 trade_hash.
SimAccount accountFrom(const QSqlQuery& q) {
    SimAccount a;
    a.userId = uint64_t(q.value(0).toLongLong());
    a.accountNumber = q.value(1).toString();
    a.loginName = q.value(2).toString();
    a.identifier = q.value(3).toString();
    a.name = q.value(4).toString();
    a.userState = uint8_t(q.value(5).toUInt());
    a.serviceType = q.value(6).toUInt();
    a.accountType = q.value(7).toUInt();
    a.loginHash = q.value(8).toString();
    a.loginDigest = keyFrom(q.value(9));
    a.tradingHash = q.value(10).toString();
    return a;
}

// An empty text is not all digits. addAccount uses this to decide whether a login is an account
// number.
bool allDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (!c.isDigit()) return false;
    return true;
}

} // namespace

// Only names the connection; nothing touches the database until open().
SimStore::SimStore(QString path)
    : path_(std::move(path)), connection_(QStringLiteral("kavo-sim-%1").arg(++connectionCounter)) {}

SimStore::~SimStore() {
    close();
}

// Calling open() again while open does nothing. On failure the handle is released before
// removeDatabase, because Qt warns when a connection is removed while a handle to it still exists.
bool SimStore::open() {
    if (open_) return true;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path_.isEmpty() ? QStringLiteral(":memory:") : path_);
    if (!db.open()) {
        simLog("database: cannot open %s (%s)",
               qPrintable(path_.isEmpty() ? QStringLiteral("memory") : path_),
               qPrintable(db.lastError().text()));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        return false;
    }
    open_ = true;
    // A write-ahead log: one sync per committed order instead of a journal file made and removed
    // each time, and readers that never wait for the writer. A file kept in memory ignores it.
    if (!path_.isEmpty()) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) ||
            !q.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
            simLog("database: no write-ahead log (%s)", qPrintable(q.lastError().text()));
    }
    // A schema failure closes the connection again, so open_ is false.
    if (!createSchema()) {
        close();
        return false;
    }
    return true;
}

// The scoped block destroys the handle before removeDatabase, for the same reason as in open().
void SimStore::close() {
    if (!open_) return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    open_ = false;
}

// IF NOT EXISTS lets this run on every open of an existing file. The UPDATE clears any stored
// trading digest each time.
bool SimStore::createSchema() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // Several servers may share one file (a redirect target, a restart): wait for a lock a while.
    if (!run(q, QStringLiteral("PRAGMA busy_timeout = 5000"))) return false;
    const QString statements[] = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS accounts ("
                       " user_id INTEGER PRIMARY KEY,"
                       " account_no TEXT NOT NULL UNIQUE,"
                       " login_name TEXT UNIQUE,"
                       " identifier TEXT NOT NULL,"
                       " name TEXT NOT NULL,"
                       " user_state INTEGER NOT NULL DEFAULT 0,"
                       " service_type INTEGER NOT NULL DEFAULT 1,"
                       " account_type INTEGER NOT NULL DEFAULT 0,"
                       " login_hash TEXT NOT NULL,"
                       " login_md5 BLOB NOT NULL,"
                       " trade_hash TEXT,"
                       " trade_md5 BLOB)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS settings ("
                       " user_id INTEGER NOT NULL,"
                       " key INTEGER NOT NULL,"
                       " value INTEGER NOT NULL,"
                       " PRIMARY KEY (user_id, key))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tips ("
                       " tip_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " user_id INTEGER NOT NULL,"
                       " type INTEGER NOT NULL,"
                       " status INTEGER NOT NULL DEFAULT 0,"
                       " text TEXT NOT NULL,"
                       " created INTEGER NOT NULL DEFAULT (strftime('%s','now')))"),
        // Older files kept the trading digest as well; only its salted hash is needed.
        QStringLiteral("UPDATE accounts SET trade_md5 = NULL WHERE trade_md5 IS NOT NULL"),
        QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion),
    };
    for (const QString& sql : statements)
        if (!run(q, sql)) return false;
    return true;
}

// The trimmed text matches an account number as given or a login name in lower case, as
// insertAccount and addAccount store names lower-cased. Example: " Ann@host " looks up "Ann@host"
// as a number and "ann@host" as a name. Only the first row is returned.
std::optional<SimAccount> SimStore::findAccount(const QString& login) const {
    const QString text = login.trimmed();
    if (text.isEmpty()) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT %1 FROM accounts WHERE account_no = ? OR login_name = ?")
                 .arg(QLatin1String(kAccountColumns)),
             {text, text.toLower()}))
        return std::nullopt;
    if (!q.next()) return std::nullopt;
    return accountFrom(q);
}

std::optional<SimAccount> SimStore::account(uint64_t userId) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT %1 FROM accounts WHERE user_id = ?").arg(QLatin1String(kAccountColumns)),
             {id(userId)}))
        return std::nullopt;
    if (!q.next()) return std::nullopt;
    return accountFrom(q);
}

// Non-numeric account numbers are skipped. Example: stored 80000001 and 80000007 give 80000008; an
// empty table gives 80000001.
QString SimStore::nextAccountNumber() const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    qint64 next = kFirstAccountNumber;
    if (run(q, QStringLiteral("SELECT account_no FROM accounts"))) {
        while (q.next()) {
            bool ok = false;
            const qint64 n = q.value(0).toString().toLongLong(&ok);
            if (ok && n >= next) next = n + 1;
        }
    }
    return QString::number(next);
}

// MAX is NULL on an empty table, which gives kFirstUserId. std::max keeps smaller stored IDs from
// pulling the next one below it: a largest ID of 42 still gives 1000001.
uint64_t SimStore::nextUserId() const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (run(q, QStringLiteral("SELECT MAX(user_id) FROM accounts")) && q.next() && !q.value(0).isNull())
        return std::max(kFirstUserId, uint64_t(q.value(0).toLongLong()) + 1);
    return kFirstUserId;
}

// Any user ID in a is replaced. An empty hash is taken as failure, so nothing is inserted. Without
// a trading password trade_hash stays NULL.
bool SimStore::insertAccount(SimAccount a, const QString& password, const QString& tradingPassword) {
    a.userId = nextUserId();
    a.loginDigest = simPasswordDigest(password);
    a.loginHash = simHashDigest(a.loginDigest);
    if (a.loginHash.isEmpty()) return false;
    QVariant tradeHash, tradeDigest; // the trading digest itself is never stored: nothing needs it
    if (!tradingPassword.isEmpty()) {
        a.tradingHash = simHashDigest(simPasswordDigest(tradingPassword));
        if (a.tradingHash.isEmpty()) return false;
        tradeHash = a.tradingHash;
    }
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    return run(q,
               QStringLiteral("INSERT INTO accounts (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                   .arg(QLatin1String(kAccountColumns)),
               {id(a.userId), a.accountNumber, a.loginName.isEmpty() ? QVariant() : QVariant(a.loginName),
                a.identifier, a.name, a.userState, a.serviceType, a.accountType, a.loginHash,
                bytes(a.loginDigest), tradeHash, tradeDigest});
}

// An account already present under the number or the email is left as it is; its passwords are not
// reset.
bool SimStore::ensureDemoAccount(const SimDemoAccount& demo) {
    if (findAccount(demo.accountNumber) || findAccount(demo.email)) return true;
    SimAccount a;
    a.accountNumber = demo.accountNumber;
    a.loginName = demo.email.toLower();
    a.identifier = demo.accountNumber;
    a.name = demo.name;
    if (!insertAccount(a, demo.password, demo.tradingPassword)) return false;
    simLog("created the demo account %s (%s)", qPrintable(demo.accountNumber), qPrintable(demo.email));
    return true;
}

// An empty login or password, or a login already taken, gives nothing. All-digit logins become the
// account number with no login name. Others become the lower-cased login name with an allocated
// number.
std::optional<SimAccount> SimStore::addAccount(const SimNewAccount& entry) {
    const QString login = entry.login.trimmed();
    if (login.isEmpty() || entry.password.isEmpty() || findAccount(login)) return std::nullopt;
    SimAccount a;
    if (allDigits(login)) {
        a.accountNumber = login;
    } else {
        a.accountNumber = nextAccountNumber();
        a.loginName = login.toLower();
    }
    a.identifier = a.accountNumber;
    // Without a name, the text before the first '@' is used: "ann@host" gives "ann".
    a.name = entry.name.isEmpty() ? login.section('@', 0, 0) : entry.name;
    if (!insertAccount(a, entry.password, entry.tradingPassword)) return std::nullopt;
    // Read back, so the caller gets the stored row with its allocated user ID.
    return findAccount(a.accountNumber);
}

// True only when exactly one row changed, so an unknown user ID gives false. The digest is stored
// too, because it is the trade and quotation login key.
bool SimStore::setLoginPassword(uint64_t userId, const kv_key& digest) {
    const QString hash = simHashDigest(digest);
    if (hash.isEmpty()) return false;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    return run(q, QStringLiteral("UPDATE accounts SET login_hash = ?, login_md5 = ? WHERE user_id = ?"),
               {hash, bytes(digest), id(userId)}) &&
           q.numRowsAffected() == 1;
}

bool SimStore::setTradingPassword(uint64_t userId, const kv_key& digest) {
    const QString hash = simHashDigest(digest);
    if (hash.isEmpty()) return false;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    return run(q, QStringLiteral("UPDATE accounts SET trade_hash = ?, trade_md5 = NULL WHERE user_id = ?"),
               {hash, id(userId)}) &&
           q.numRowsAffected() == 1;
}

bool SimStore::setUserState(uint64_t userId, uint8_t state) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    return run(q, QStringLiteral("UPDATE accounts SET user_state = ? WHERE user_id = ?"),
               {state, id(userId)}) &&
           q.numRowsAffected() == 1;
}

// Pairs whose stored value is already equal are skipped, and only new or changed pairs are
// returned. Any failed statement rolls everything back. Example: with key 5 stored as 1, the
// upload (5,1),(7,3),(7,4) writes 7 twice and returns {(7,4)}.
std::optional<std::vector<SimSetting>> SimStore::storeSettings(uint64_t userId,
                                                               const std::vector<SimSetting>& pairs) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    std::vector<SimSetting> changed;
    if (!db.transaction()) return std::nullopt;
    QSqlQuery q(db);
    for (const auto& [key, value] : pairs) {
        if (!run(q, QStringLiteral("SELECT value FROM settings WHERE user_id = ? AND key = ?"),
                 {id(userId), key})) {
            db.rollback();
            return std::nullopt;
        }
        const bool known = q.next();
        if (known && q.value(0).toUInt() == value) continue;
        if (!run(q, QStringLiteral("INSERT OR REPLACE INTO settings (user_id, key, value) VALUES (?, ?, ?)"),
                 {id(userId), key, value})) {
            db.rollback();
            return std::nullopt;
        }
        // A key sent twice in one upload counts once, with its last value.
        const uint16_t settingKey = key;
        std::erase_if(changed, [settingKey](const SimSetting& s) { return s.first == settingKey; });
        changed.emplace_back(key, value);
    }
    if (!db.commit()) return std::nullopt;
    return changed;
}

// Keys that are not stored, or whose query fails, are left out; the rest follow the order of keys.
std::vector<SimSetting> SimStore::settings(uint64_t userId, const std::vector<uint16_t>& keys) const {
    std::vector<SimSetting> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    for (const uint16_t key : keys) {
        if (!run(q, QStringLiteral("SELECT value FROM settings WHERE user_id = ? AND key = ?"),
                 {id(userId), key}))
            continue;
        if (q.next()) out.emplace_back(key, q.value(0).toUInt());
    }
    return out;
}

// A new tip starts with status 0, the unread state that the counts below select. Its ID comes from
// the inserted row.
std::optional<uint32_t> SimStore::addTip(uint64_t userId, uint16_t type, const QString& text) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q, QStringLiteral("INSERT INTO tips (user_id, type, text) VALUES (?, ?, ?)"),
             {id(userId), type, text}))
        return std::nullopt;
    return q.lastInsertId().toUInt();
}

// Counts above 0xffff are capped at 0xffff, as they are sent as 16-bit values.
std::vector<SimTipCount> SimStore::unreadTipCounts(uint64_t userId) const {
    std::vector<SimTipCount> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT type, COUNT(*) FROM tips WHERE user_id = ? AND status = 0 "
                            "GROUP BY type ORDER BY type"),
             {id(userId)}))
        return out;
    while (q.next())
        out.push_back({uint16_t(q.value(0).toUInt()), uint16_t(std::min(q.value(1).toUInt(), 0xffffu))});
    return out;
}

// A failed query also gives 0, the same as no unread tips.
uint32_t SimStore::tipCount(uint64_t userId) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q, QStringLiteral("SELECT COUNT(*) FROM tips WHERE user_id = ? AND status = 0"), {id(userId)}) ||
        !q.next())
        return 0;
    return q.value(0).toUInt();
}

// user_id in the WHERE keeps one account from changing another's tip. The result is true only when
// exactly one row matched.
bool SimStore::markTip(uint64_t userId, uint32_t tipId, uint8_t status) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    return run(q, QStringLiteral("UPDATE tips SET status = ? WHERE tip_id = ? AND user_id = ?"),
               {status, tipId, id(userId)}) &&
           q.numRowsAffected() == 1;
}
