/*
 * Keeps conditional orders in one SQLite table, reached through a named Qt connection. Each method
 * fetches that connection without opening it, so it must already be open. createSchema runs first.
 * insert stores a new order and fills in its key, update rewrites the changeable columns, and
 * list, waiting and find read rows back. Every read selects the columns in kColumns order and
 * converts each row with from, so the two must change together.
 */
#include "core/trade/TriggerStore.h"

#include "core/SimLog.h"
#include "core/SimSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace sim::trade {

namespace {

bool run(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
    // A false result makes every caller in this file return its empty or failed value at once.
    return simSqlRun(query, sql, values, "trigger database");
}

// The position of each name is the index from() reads it by, so inserting a column in the middle
// shifts every later index there.
const char* kColumns = "trigger_id, user_id, is_sell, order_type, not_bigger, trigger_price, expires, state,"
                       " fired_order_id, fired_at, code, price, quantity, enabled, error_code";

// Flags stored as integers become true on any nonzero value. State, order type and error code are
// cast down from the stored integer. Unsigned 64-bit fields are read through toLongLong and cast
// back.
TriggerOrder from(const QSqlQuery& q) {
    TriggerOrder t;
    t.triggerId = uint64_t(q.value(0).toLongLong());
    t.userId = uint64_t(q.value(1).toLongLong());
    t.isSell = q.value(2).toInt() != 0;
    t.orderType = uint8_t(q.value(3).toUInt());
    t.notBigger = q.value(4).toInt() != 0;
    t.triggerPrice = q.value(5).toUInt();
    t.expires = q.value(6).toLongLong();
    t.state = uint8_t(q.value(7).toUInt());
    t.firedOrderId = uint64_t(q.value(8).toLongLong());
    t.firedAt = q.value(9).toLongLong();
    t.code = q.value(10).toString();
    t.price = q.value(11).toUInt();
    t.quantity = uint64_t(q.value(12).toLongLong());
    t.enabled = q.value(13).toInt() != 0;
    t.errorCode = uint16_t(q.value(14).toUInt());
    return t;
}

} // namespace

// Can run at every start: the table is created only when missing, and the sequence row is added
// only when none exists, so later starts keep the counter where earlier inserts left it. SQLite
// hands out AUTOINCREMENT keys as the stored sequence plus one, so a seed of 20000000 yields
// 20000001 first. If the first statement fails, the second is not run.
bool TriggerStore::createSchema() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    return run(q, QStringLiteral("CREATE TABLE IF NOT EXISTS trigger_orders ("
                                 " trigger_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                 " user_id INTEGER NOT NULL,"
                                 " is_sell INTEGER NOT NULL,"
                                 " order_type INTEGER NOT NULL,"
                                 " not_bigger INTEGER NOT NULL,"
                                 " trigger_price INTEGER NOT NULL,"
                                 " expires INTEGER NOT NULL,"
                                 " state INTEGER NOT NULL DEFAULT 0,"
                                 " fired_order_id INTEGER NOT NULL DEFAULT 0,"
                                 " fired_at INTEGER NOT NULL DEFAULT 0,"
                                 " code TEXT NOT NULL,"
                                 " price INTEGER NOT NULL,"
                                 " quantity INTEGER NOT NULL,"
                                 " enabled INTEGER NOT NULL DEFAULT 1,"
                                 " error_code INTEGER NOT NULL DEFAULT 0)")) &&
           // Numbers apart from ordinary orders, from 20000001.
           run(q, QStringLiteral(
                      "INSERT INTO sqlite_sequence (name, seq) SELECT 'trigger_orders', 20000000 "
                      "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'trigger_orders')"));
}

std::vector<TriggerOrder> TriggerStore::list(uint64_t userId) const {
    std::vector<TriggerOrder> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // State 4 (deleted) is left out, while fired, failed and expired orders stay. A failed query
    // gives the same empty vector as an account with none.
    if (!run(q,
             QStringLiteral(
                 "SELECT %1 FROM trigger_orders WHERE user_id = ? AND state != 4 ORDER BY trigger_id")
                 .arg(QLatin1String(kColumns)),
             {simSqlBig(userId)}))
        return out;
    while (q.next())
        out.push_back(from(q));
    return out;
}

std::vector<TriggerOrder> TriggerStore::waiting() const {
    std::vector<TriggerOrder> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q, QStringLiteral("SELECT %1 FROM trigger_orders WHERE state = 0 ORDER BY trigger_id")
                    .arg(QLatin1String(kColumns))))
        return out;
    while (q.next())
        out.push_back(from(q));
    return out;
}

// Both IDs must match, so another account's trigger ID yields nullopt, just as an unknown ID or a
// failed query does.
std::optional<TriggerOrder> TriggerStore::find(uint64_t userId, uint64_t triggerId) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT %1 FROM trigger_orders WHERE user_id = ? AND trigger_id = ?")
                 .arg(QLatin1String(kColumns)),
             {simSqlBig(userId), simSqlBig(triggerId)}) ||
        !q.next())
        return std::nullopt;
    return from(q);
}

bool TriggerStore::insert(TriggerOrder& t) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // Only the fields fixed at creation are bound. State, fired order, fire time, enabled and
    // error code take the table defaults 0, 0, 0, 1 and 0, whatever the struct holds.
    if (!run(q,
             QStringLiteral(
                 "INSERT INTO trigger_orders (user_id, is_sell, order_type, not_bigger, trigger_price,"
                 " expires, code, price, quantity) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {simSqlBig(t.userId), int(t.isSell), t.orderType, int(t.notBigger), t.triggerPrice,
              simSqlBig(t.expires), t.code, t.price, simSqlBig(t.quantity)}))
        return false;
    // On failure t is returned untouched, so its triggerId keeps its old value.
    t.triggerId = uint64_t(q.lastInsertId().toLongLong());
    return true;
}

bool TriggerStore::update(const TriggerOrder& t) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // Account, side, order type and code are never rewritten. Because of the row-count test, an
    // unknown ID or another account's ID gives false even though the statement itself succeeded.
    return run(q,
               QStringLiteral(
                   "UPDATE trigger_orders SET not_bigger = ?, trigger_price = ?, expires = ?, state = ?,"
                   " fired_order_id = ?, fired_at = ?, price = ?, quantity = ?, enabled = ?,"
                   " error_code = ? WHERE trigger_id = ? AND user_id = ?"),
               {int(t.notBigger), t.triggerPrice, simSqlBig(t.expires), t.state, simSqlBig(t.firedOrderId),
                simSqlBig(t.firedAt), t.price, simSqlBig(t.quantity), int(t.enabled), t.errorCode,
                simSqlBig(t.triggerId), simSqlBig(t.userId)}) &&
           q.numRowsAffected() == 1;
}

} // namespace sim::trade
