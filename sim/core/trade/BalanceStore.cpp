/*
 * Keeps per-user daily balance snapshots, the holdings behind each snapshot and cash movements in
 * three SQL tables, reached through the Qt connection named connection_. createSchema has to run
 * before the rest, since every other statement expects the tables. The snapshot tables are keyed
 * on user and day, so saveDays overwrites a day rather than adding to it, while movements only
 * grow and get IDs in the order they are stored. Writers return false at the first failing
 * statement; readers return an empty vector or nullopt, so a failed read looks the same as no
 * data.
 */
#include "core/trade/BalanceStore.h"

#include "core/SimLog.h"
#include "core/SimSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace sim::trade {

namespace {

constexpr const char* kStore = "balance database";

bool prepared(QSqlQuery& query, const QString& sql) {
    return simSqlPrepare(query, sql, kStore);
}

bool execBound(QSqlQuery& query, const QVariantList& values) {
    return simSqlExec(query, values, kStore);
}

// Prepares and executes in one step for the one-off statements; prepared and execBound split those
// steps for the loop in saveDays.
bool run(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
    return simSqlRun(query, sql, values, "balance database");
}

// Column positions 0 to 3 follow the SELECT lists in days and dayAtOrBefore (day, cash,
// position_value, modified), so a change to either list needs the same change here; modified is
// stored as 0 or 1.
BalanceDay dayFrom(const QSqlQuery& q) {
    BalanceDay d;
    d.day = q.value(0).toLongLong();
    d.cash = q.value(1).toLongLong();
    d.positionValue = q.value(2).toLongLong();
    d.modified = q.value(3).toInt() != 0;
    return d;
}

} // namespace

// Each statement uses IF NOT EXISTS, so running this at every start leaves existing data alone; it
// stops at the first failing statement. Both snapshot tables key on user and day, so a user has at
// most one snapshot per day.
bool BalanceStore::createSchema() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    const QString statements[] = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS balance_days ("
                       " user_id INTEGER NOT NULL,"
                       " day INTEGER NOT NULL,"
                       " cash INTEGER NOT NULL,"
                       " position_value INTEGER NOT NULL,"
                       " modified INTEGER NOT NULL DEFAULT 0,"
                       " PRIMARY KEY (user_id, day))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS balance_positions ("
                       " user_id INTEGER NOT NULL,"
                       " day INTEGER NOT NULL,"
                       " code TEXT NOT NULL,"
                       " quantity INTEGER NOT NULL,"
                       " value INTEGER NOT NULL,"
                       " PRIMARY KEY (user_id, day, code))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS cash_movements ("
                       " movement_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " user_id INTEGER NOT NULL,"
                       " day INTEGER NOT NULL,"
                       " created INTEGER NOT NULL,"
                       " direction INTEGER NOT NULL,"
                       " amount INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS cash_movements_by_user ON cash_movements (user_id, day)"),
    };
    for (const QString& sql : statements)
        if (!run(q, sql)) return false;
    return true;
}

// A failed query reads as false, the same as a user without snapshots.
bool BalanceStore::hasSnapshots(uint64_t userId) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    return run(q, QStringLiteral("SELECT 1 FROM balance_days WHERE user_id = ? LIMIT 1"),
               {simSqlBig(userId)}) &&
           q.next();
}

// INSERT OR REPLACE overwrites the day row, and the day's old holdings are deleted before the new
// ones go in, so a code missing from the new snapshot disappears and the plain INSERT does not
// collide with the (user, day, code) key. Two holdings with the same code in one snapshot do
// collide and end the call with false. No transaction is opened here, so snapshots written before
// a failure stay stored.
bool BalanceStore::saveDays(uint64_t userId, const std::vector<BalanceSnapshot>& snapshots) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery day(db), clear(db), holding(db);
    // Prepared once: a seeded year is a thousand rows or more.
    if (!prepared(day,
                  QStringLiteral("INSERT OR REPLACE INTO balance_days (user_id, day, cash, position_value,"
                                 " modified) VALUES (?, ?, ?, ?, ?)")) ||
        !prepared(clear, QStringLiteral("DELETE FROM balance_positions WHERE user_id = ? AND day = ?")) ||
        !prepared(holding,
                  QStringLiteral("INSERT INTO balance_positions (user_id, day, code, quantity, value)"
                                 " VALUES (?, ?, ?, ?, ?)")))
        return false;
    // If the same day appears twice in snapshots, the later entry is what remains.
    for (const BalanceSnapshot& s : snapshots) {
        const BalanceDay& d = s.balance;
        if (!execBound(day, {simSqlBig(userId), simSqlBig(d.day), simSqlBig(d.cash),
                             simSqlBig(d.positionValue), int(d.modified)}) ||
            !execBound(clear, {simSqlBig(userId), simSqlBig(d.day)}))
            return false;
        for (const BalanceHolding& h : s.holdings)
            if (!execBound(holding, {simSqlBig(userId), simSqlBig(d.day), h.code, simSqlBig(h.quantity),
                                     simSqlBig(h.value)}))
                return false;
    }
    return true;
}

// BETWEEN includes both ends: first 100 and last 102 give up to three rows; firstDay after lastDay
// gives none, as does a failed query.
std::vector<BalanceDay> BalanceStore::days(uint64_t userId, int64_t firstDay, int64_t lastDay) const {
    std::vector<BalanceDay> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT day, cash, position_value, modified FROM balance_days"
                            " WHERE user_id = ? AND day BETWEEN ? AND ? ORDER BY day"),
             {simSqlBig(userId), simSqlBig(firstDay), simSqlBig(lastDay)}))
        return out;
    while (q.next())
        out.push_back(dayFrom(q));
    return out;
}

// Sorting descending with LIMIT 1 picks the nearest day not after the one asked for: with
// snapshots on days 10 and 12, asking for 11 gives day 10, asking for 9 gives nullopt.
std::optional<BalanceDay> BalanceStore::dayAtOrBefore(uint64_t userId, int64_t day) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT day, cash, position_value, modified FROM balance_days"
                            " WHERE user_id = ? AND day <= ? ORDER BY day DESC LIMIT 1"),
             {simSqlBig(userId), simSqlBig(day)}) ||
        !q.next())
        return std::nullopt;
    return dayFrom(q);
}

// Exact day only, with no fallback to an earlier day as dayAtOrBefore has; rows come back sorted
// by code.
std::vector<BalanceHolding> BalanceStore::holdings(uint64_t userId, int64_t day) const {
    std::vector<BalanceHolding> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT code, quantity, value FROM balance_positions"
                            " WHERE user_id = ? AND day = ? ORDER BY code"),
             {simSqlBig(userId), simSqlBig(day)}))
        return out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong()});
    return out;
}

bool BalanceStore::addMovement(uint64_t userId, CashMovement& m) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("INSERT INTO cash_movements (user_id, day, created, direction, amount)"
                            " VALUES (?, ?, ?, ?, ?)"),
             {simSqlBig(userId), simSqlBig(m.day), simSqlBig(m.created), m.direction, simSqlBig(m.amount)}))
        return false;
    // The generated ID is written back only after a successful insert; on failure m keeps its old
    // movementId.
    m.movementId = uint64_t(q.lastInsertId().toLongLong());
    return true;
}

// Sorting by the autoincremented movement_id returns the day's movements in the order they were
// stored.
std::vector<CashMovement> BalanceStore::movements(uint64_t userId, int64_t day) const {
    std::vector<CashMovement> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT movement_id, day, created, direction, amount FROM cash_movements"
                            " WHERE user_id = ? AND day = ? ORDER BY movement_id"),
             {simSqlBig(userId), simSqlBig(day)}))
        return out;
    while (q.next()) {
        CashMovement m;
        m.movementId = uint64_t(q.value(0).toLongLong());
        m.day = q.value(1).toLongLong();
        m.created = q.value(2).toLongLong();
        m.direction = uint8_t(q.value(3).toUInt());
        m.amount = q.value(4).toLongLong();
        out.push_back(m);
    }
    return out;
}

} // namespace sim::trade
