/*
 * Stores each account's watchlist as rows numbered by position, plus an owner row marking every
 * account that was ever written. seed and apply each open a transaction, work out the new list in
 * memory, and call write, which replaces all of the account's rows. list reads them back by
 * position. distinct removes repeated codes before a list is written, and the (user_id, code)
 * primary key also forbids a repeat in the table.
 */
#include "core/trade/WatchListStore.h"

#include "core/SimSql.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace sim::trade {

namespace {

bool run(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
    return simSqlRun(query, sql, values, "watchlist database");
}

// The codes once each, first occurrence kept.
std::vector<QString> distinct(const std::vector<QString>& codes) {
    std::vector<QString> out;
    QSet<QString> seen;
    for (const QString& c : codes)
        if (!seen.contains(c)) {
            seen.insert(c);
            out.push_back(c);
        }
    return out;
}

} // namespace

bool WatchListStore::createSchema() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    return run(q, QStringLiteral("CREATE TABLE IF NOT EXISTS watchlists ("
                                 " user_id INTEGER NOT NULL,"
                                 " position INTEGER NOT NULL,"
                                 " code TEXT NOT NULL,"
                                 " PRIMARY KEY (user_id, code))")) &&
           run(q,
               QStringLiteral("CREATE TABLE IF NOT EXISTS watchlist_owners (user_id INTEGER PRIMARY KEY)"));
}

std::vector<QString> WatchListStore::list(uint64_t userId) const {
    std::vector<QString> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q, QStringLiteral("SELECT code FROM watchlists WHERE user_id = ? ORDER BY position"),
             {simSqlBig(userId)}))
        return out;
    while (q.next())
        out.push_back(q.value(0).toString());
    return out;
}

// Deletes and reinserts all rows with positions 0, 1, 2…, so position order is the vector order.
// INSERT OR IGNORE lets the owner row be written on every call. Both callers run it inside a
// transaction, so a failure midway is rolled back instead of leaving a partial list.
bool WatchListStore::write(uint64_t userId, const std::vector<QString>& codes) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q, QStringLiteral("INSERT OR IGNORE INTO watchlist_owners (user_id) VALUES (?)"),
             {simSqlBig(userId)}) ||
        !run(q, QStringLiteral("DELETE FROM watchlists WHERE user_id = ?"), {simSqlBig(userId)}))
        return false;
    for (size_t i = 0; i < codes.size(); ++i)
        if (!run(q, QStringLiteral("INSERT INTO watchlists (user_id, position, code) VALUES (?, ?, ?)"),
                 {simSqlBig(userId), qint64(i), codes[i]}))
            return false;
    return true;
}

bool WatchListStore::seed(uint64_t userId, const std::vector<QString>& codes) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT 1 FROM watchlist_owners WHERE user_id = ?"), {simSqlBig(userId)}))
        return false;
    // An owner row means the account was written before, even if its list is empty now. So nothing
    // is seeded and the result is true.
    if (q.next()) return true;
    if (!db.transaction()) return false;
    // On any failure the rollback removes both the owner row and any rows already inserted.
    if (!write(userId, distinct(codes)) || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

WatchListChange WatchListStore::apply(uint64_t userId, uint8_t action, const std::vector<QString>& codes) {
    WatchListChange out;
    if (action > kWatchListReplace) {
        out.outcome = WatchListChange::kBadAction;
        return out;
    }
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // If the transaction cannot start, the default outcome kFailed is returned.
    if (!db.transaction()) return out;
    const std::vector<QString> before = list(userId);
    const std::vector<QString> wanted = distinct(codes);
    std::vector<QString> after;
    switch (action) {
    // Example: before [A, B], codes [B, C, C] give wanted [B, C], after [A, B, C] and codes [C].
    case kWatchListAdd:
        after = before;
        for (const QString& c : wanted)
            if (std::find(before.begin(), before.end(), c) == before.end()) {
                after.push_back(c);
                out.codes.push_back(c);
            }
        break;
    // Example: before [A, B], codes [C, A] give codes [A] and after [B]. Codes not in the list are
    // ignored.
    case kWatchListRemove:
        for (const QString& c : wanted)
            if (std::find(before.begin(), before.end(), c) != before.end()) out.codes.push_back(c);
        for (const QString& c : before)
            if (std::find(wanted.begin(), wanted.end(), c) == wanted.end()) after.push_back(c);
        break;
    // After the check above only action 2 reaches here. It reports the whole new list even when
    // that list is unchanged.
    default:
        after = wanted;
        out.codes = wanted;
        break;
    }
    // The limit applies to the resulting list. An add that would pass 200 codes is refused whole,
    // with none added.
    if (after.size() > kMaxEntries) {
        db.rollback();
        out.outcome = WatchListChange::kTooMany;
        out.codes.clear();
        return out;
    }
    // The vector comparison includes order, so a replace that only reorders the codes counts as a
    // change.
    out.changed = after != before;
    if (out.changed && (!write(userId, after) || !db.commit())) {
        db.rollback();
        out.codes.clear();
        out.changed = false;
        return out;
    }
    // The rollback ends the read-only transaction. The outcome is still kApplied, with changed
    // false.
    if (!out.changed) db.rollback(); // nothing was written
    out.outcome = WatchListChange::kApplied;
    return out;
}

} // namespace sim::trade
