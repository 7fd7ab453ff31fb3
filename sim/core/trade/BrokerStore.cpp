/*
 * Keeps broker accounts, positions, orders and trades in SQLite tables on the connection named
 * connection_, and applies fills to them. account() is the usual way in: it creates a missing
 * account with default funds and runs rollDay, which folds the previous day's buy, sell and
 * withdraw totals into opening cash once per Hong Kong day. Queries treat orders with status 0 or
 * 1 and unfilled shares as working, and frozenCash, sharesOnSale, workingOrders and workingReach
 * all derive from that set. fill records a trade and updates the order, position and account
 * totals in one transaction, so they change together or not at all.
 */
#include "core/trade/BrokerStore.h"

#include "core/SimLog.h"
#include "core/SimSql.h"
#include "core/market/MarketClock.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace sim::trade {

namespace {

constexpr const char* kStore = "broker database";

bool prepared(QSqlQuery& query, const QString& sql) {
    return simSqlPrepare(query, sql, kStore);
}

bool execBound(QSqlQuery& query, const QVariantList& values) {
    return simSqlExec(query, values, kStore);
}

bool run(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
    return simSqlRun(query, sql, values, "broker database");
}

// orderFrom reads these columns by position, so a column added or moved here needs the matching
// index there.
const char* kOrderColumns = "order_id, user_id, is_sell, order_type, code, price, quantity, filled, enabled, "
                            "status, created, day, error_code";

BrokerOrder orderFrom(const QSqlQuery& q) {
    BrokerOrder o;
    o.orderId = uint64_t(q.value(0).toLongLong());
    o.userId = uint64_t(q.value(1).toLongLong());
    o.isSell = q.value(2).toInt() != 0;
    o.orderType = uint8_t(q.value(3).toUInt());
    o.code = q.value(4).toString();
    o.price = q.value(5).toUInt();
    o.quantity = uint64_t(q.value(6).toLongLong());
    o.filled = uint64_t(q.value(7).toLongLong());
    o.enabled = q.value(8).toInt() != 0;
    o.status = uint8_t(q.value(9).toUInt());
    o.created = q.value(10).toLongLong();
    o.day = q.value(11).toLongLong();
    o.errorCode = uint16_t(q.value(12).toUInt());
    return o;
}

// positionFrom reads these columns by position in this order.
const char* kPositionColumns = "code, quantity, total_cost, total_sales, today_buy_qty, today_buy_value, "
                               "today_sell_qty, today_sell_value";

BrokerPosition positionFrom(const QSqlQuery& q) {
    BrokerPosition p;
    p.code = q.value(0).toString();
    p.quantity = q.value(1).toLongLong();
    p.totalCost = q.value(2).toLongLong();
    p.totalSales = q.value(3).toLongLong();
    p.todayBuyQuantity = q.value(4).toLongLong();
    p.todayBuyValue = q.value(5).toLongLong();
    p.todaySellQuantity = q.value(6).toLongLong();
    p.todaySellValue = q.value(7).toLongLong();
    return p;
}

// Collects column 0 of every remaining row, as the SELECT DISTINCT day queries return it.
std::vector<int64_t> daysOf(QSqlQuery& q) {
    std::vector<int64_t> out;
    while (q.next())
        out.push_back(q.value(0).toLongLong());
    return out;
}

} // namespace

// Each statement is guarded with IF NOT EXISTS so the schema can be created at every start.
// positions keys on (user, code), so a user has one row per stock.
bool BrokerStore::createSchema() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    const QString statements[] = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS broker_accounts ("
                       " user_id INTEGER PRIMARY KEY,"
                       " account_type INTEGER NOT NULL,"
                       " credit_line INTEGER NOT NULL,"
                       " cash_factor REAL NOT NULL,"
                       " position_factor REAL NOT NULL,"
                       " open_cash INTEGER NOT NULL,"
                       " today_buy INTEGER NOT NULL DEFAULT 0,"
                       " today_sell INTEGER NOT NULL DEFAULT 0,"
                       " today_withdraw INTEGER NOT NULL DEFAULT 0,"
                       " day INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS positions ("
                       " user_id INTEGER NOT NULL,"
                       " code TEXT NOT NULL,"
                       " quantity INTEGER NOT NULL,"
                       " total_cost INTEGER NOT NULL DEFAULT 0,"
                       " total_sales INTEGER NOT NULL DEFAULT 0,"
                       " today_buy_qty INTEGER NOT NULL DEFAULT 0,"
                       " today_buy_value INTEGER NOT NULL DEFAULT 0,"
                       " today_sell_qty INTEGER NOT NULL DEFAULT 0,"
                       " today_sell_value INTEGER NOT NULL DEFAULT 0,"
                       " PRIMARY KEY (user_id, code))"),
        // Order numbers start high so they never look like counts or cursors.
        QStringLiteral("CREATE TABLE IF NOT EXISTS orders ("
                       " order_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " user_id INTEGER NOT NULL,"
                       " is_sell INTEGER NOT NULL,"
                       " order_type INTEGER NOT NULL,"
                       " code TEXT NOT NULL,"
                       " price INTEGER NOT NULL,"
                       " quantity INTEGER NOT NULL,"
                       " filled INTEGER NOT NULL DEFAULT 0,"
                       " enabled INTEGER NOT NULL DEFAULT 1,"
                       " status INTEGER NOT NULL DEFAULT 0,"
                       " created INTEGER NOT NULL,"
                       " day INTEGER NOT NULL,"
                       " error_code INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS orders_by_user ON orders (user_id, day)"),
        // The working orders, with what each tick's matching reads of them: the rest of the day's
        // orders stay out of its way however many there are.
        QStringLiteral("CREATE INDEX IF NOT EXISTS orders_working ON orders"
                       " (code, is_sell, price, enabled, filled, quantity) WHERE status <= 1"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS trades ("
                       " trade_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " order_id INTEGER NOT NULL,"
                       " user_id INTEGER NOT NULL,"
                       " is_sell INTEGER NOT NULL,"
                       " code TEXT NOT NULL,"
                       " price INTEGER NOT NULL,"
                       " quantity INTEGER NOT NULL,"
                       " created INTEGER NOT NULL,"
                       " day INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS trades_by_user ON trades (user_id, day)"),
    };
    // The sequence rows can only be written after this loop, because SQLite creates
    // sqlite_sequence with the first AUTOINCREMENT table. The NOT EXISTS guard writes each start
    // value once, so later starts keep numbering from where it reached; AUTOINCREMENT hands out
    // one past the stored seq.
    for (const QString& sql : statements)
        if (!run(q, sql)) return false;
    // First numbers: orders from 10000001, trades from 50000001.
    if (!run(q, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'orders', 10000000 "
                               "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'orders')")))
        return false;
    return run(q, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'trades', 50000000 "
                                 "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'trades')"));
}

// An existing account is left as it is and opening is ignored. A new account and its opening
// positions go in under one transaction, so a failure leaves no partial account. New rows get day
// 0 and zeroed today totals, so the first rollDay sets the day.
bool BrokerStore::ensureAccount(uint64_t userId, const BrokerOpening& opening) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT 1 FROM broker_accounts WHERE user_id = ?"), {simSqlBig(userId)}))
        return false;
    if (q.next()) return true;
    if (!db.transaction()) return false;
    bool ok =
        run(q,
            QStringLiteral("INSERT INTO broker_accounts (user_id, account_type, credit_line, cash_factor,"
                           " position_factor, open_cash) VALUES (?, ?, ?, ?, ?, ?)"),
            {simSqlBig(userId), opening.accountType, simSqlBig(opening.creditLine), opening.cashFactor,
             opening.positionFactor, simSqlBig(opening.cash)});
    for (const BrokerPosition& p : opening.positions) {
        // Stops at the first failed insert; the rollback below then undoes the account row as
        // well.
        if (!ok) break;
        ok = run(
            q,
            QStringLiteral("INSERT INTO positions (user_id, code, quantity, total_cost) VALUES (?, ?, ?, ?)"),
            {simSqlBig(userId), p.code, simSqlBig(p.quantity), simSqlBig(p.totalCost)});
    }
    if (!ok || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

// Each read first creates the account if missing and rolls it to the current Hong Kong day, so the
// today totals returned belong to today; either step failing gives nullopt.
std::optional<BrokerAccount> BrokerStore::account(uint64_t userId) {
    // Accounts created while the server runs start as cash accounts with a million dollars.
    BrokerOpening plain;
    plain.cash = 1000000000;
    if (!ensureAccount(userId, plain) || !rollDay(userId)) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral(
                 "SELECT account_type, credit_line, cash_factor, position_factor, open_cash, today_buy,"
                 " today_sell, today_withdraw FROM broker_accounts WHERE user_id = ?"),
             {simSqlBig(userId)}) ||
        !q.next())
        return std::nullopt;
    BrokerAccount a;
    a.userId = userId;
    a.accountType = uint8_t(q.value(0).toUInt());
    a.creditLine = q.value(1).toLongLong();
    a.cashFactor = q.value(2).toDouble();
    a.positionFactor = q.value(3).toDouble();
    a.openCash = q.value(4).toLongLong();
    a.todayBuy = q.value(5).toLongLong();
    a.todaySell = q.value(6).toLongLong();
    a.todayWithdraw = q.value(7).toLongLong();
    return a;
}

// Runs only when the stored day is before today; no affected row means already rolled today or no
// account, and positions are then left alone. The roll folds the old totals into opening cash:
// open 1000, bought 300, sold 100, withdrawn 0 gives 800. After that, positions sold down to 0 are
// dropped and the rest have their today columns zeroed; these three statements are not in one
// transaction.
bool BrokerStore::rollDay(uint64_t userId) {
    const int64_t today = sim::market::hktDay(QDateTime::currentSecsSinceEpoch());
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral(
                 "UPDATE broker_accounts SET open_cash = open_cash + today_sell + today_withdraw - today_buy,"
                 " today_buy = 0, today_sell = 0, today_withdraw = 0, day = ? WHERE user_id = ? AND day < ?"),
             {simSqlBig(today), simSqlBig(userId), simSqlBig(today)}))
        return false;
    if (q.numRowsAffected() == 0) return true;
    return run(q, QStringLiteral("DELETE FROM positions WHERE user_id = ? AND quantity = 0"),
               {simSqlBig(userId)}) &&
           run(q,
               QStringLiteral(
                   "UPDATE positions SET today_buy_qty = 0, today_buy_value = 0, today_sell_qty = 0,"
                   " today_sell_value = 0 WHERE user_id = ?"),
               {simSqlBig(userId)});
}

std::vector<BrokerPosition> BrokerStore::positions(uint64_t userId) const {
    std::vector<BrokerPosition> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT %1 FROM positions WHERE user_id = ? ORDER BY code")
                 .arg(QLatin1String(kPositionColumns)),
             {simSqlBig(userId)}))
        return out;
    while (q.next())
        out.push_back(positionFrom(q));
    return out;
}

// nullopt both when the user holds no row for the code and when the query fails.
std::optional<BrokerPosition> BrokerStore::position(uint64_t userId, const QString& code) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT %1 FROM positions WHERE user_id = ? AND code = ?")
                 .arg(QLatin1String(kPositionColumns)),
             {simSqlBig(userId), code}) ||
        !q.next())
        return std::nullopt;
    return positionFrom(q);
}

// Every order of the day in ID order, with no status filter, so deleted orders are included.
std::vector<BrokerOrder> BrokerStore::orders(uint64_t userId, int64_t day) const {
    std::vector<BrokerOrder> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT %1 FROM orders WHERE user_id = ? AND day = ? ORDER BY order_id")
                 .arg(QLatin1String(kOrderColumns)),
             {simSqlBig(userId), simSqlBig(day)}))
        return out;
    while (q.next())
        out.push_back(orderFrom(q));
    return out;
}

// Orders of every user for the code that are working and still have shares left, disabled ones
// included, oldest ID first.
std::vector<BrokerOrder> BrokerStore::workingOrders(const QString& code) const {
    std::vector<BrokerOrder> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT %1 FROM orders WHERE status <= 1 AND code = ? AND filled < quantity"
                            " ORDER BY order_id")
                 .arg(QLatin1String(kOrderColumns)),
             {code}))
        return out;
    while (q.next())
        out.push_back(orderFrom(q));
    return out;
}

// For each code with enabled working orders, the highest buy price and the lowest sell price: buys
// at 10 and 12 and a sell at 15 give (code, 12, 15). A side with no orders yields SQL NULL, which
// toUInt turns into 0.
std::vector<BrokerStore::WorkingReach> BrokerStore::workingReach() const {
    std::vector<WorkingReach> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q, QStringLiteral("SELECT code, MAX(CASE WHEN is_sell = 0 THEN price END),"
                               " MIN(CASE WHEN is_sell = 1 THEN price END) FROM orders"
                               " WHERE status <= 1 AND enabled = 1 AND filled < quantity GROUP BY code")))
        return out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toUInt(), q.value(2).toUInt()});
    return out;
}

// Filtering by user as well means another user's order ID gives nullopt.
std::optional<BrokerOrder> BrokerStore::order(uint64_t userId, uint64_t orderId) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT %1 FROM orders WHERE user_id = ? AND order_id = ?")
                 .arg(QLatin1String(kOrderColumns)),
             {simSqlBig(userId), simSqlBig(orderId)}) ||
        !q.next())
        return std::nullopt;
    return orderFrom(q);
}

// The incoming orderId is not inserted; the generated one is written back only on success.
bool BrokerStore::insertOrder(BrokerOrder& o) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral(
                 "INSERT INTO orders (user_id, is_sell, order_type, code, price, quantity, filled,"
                 " enabled, status, created, day, error_code) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {simSqlBig(o.userId), int(o.isSell), o.orderType, o.code, o.price, simSqlBig(o.quantity),
              simSqlBig(o.filled), int(o.enabled), o.status, simSqlBig(o.created), simSqlBig(o.day),
              o.errorCode}))
        return false;
    o.orderId = uint64_t(q.lastInsertId().toLongLong());
    return true;
}

// Only price, quantity, filled, enabled, status and error code change; side, code, type, created
// and day stay as inserted. Succeeds only when exactly one row matches both the ID and the user,
// so an order of another user gives false.
bool BrokerStore::updateOrder(const BrokerOrder& o) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    return run(q,
               QStringLiteral(
                   "UPDATE orders SET price = ?, quantity = ?, filled = ?, enabled = ?, status = ?,"
                   " error_code = ? WHERE order_id = ? AND user_id = ?"),
               {o.price, simSqlBig(o.quantity), simSqlBig(o.filled), int(o.enabled), o.status, o.errorCode,
                simSqlBig(o.orderId), simSqlBig(o.userId)}) &&
           q.numRowsAffected() == 1;
}

std::vector<BrokerTrade> BrokerStore::trades(uint64_t userId, int64_t day) const {
    return tradesBetween(userId, day, day);
}

// Days are inclusive, and orders whose status is kOrderDeleted are left out.
std::vector<BrokerOrder> BrokerStore::historyOrders(uint64_t userId, int64_t firstDay,
                                                    int64_t lastDay) const {
    std::vector<BrokerOrder> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT %1 FROM orders WHERE user_id = ? AND day BETWEEN ? AND ? AND status <> ?"
                            " ORDER BY order_id")
                 .arg(QLatin1String(kOrderColumns)),
             {simSqlBig(userId), simSqlBig(firstDay), simSqlBig(lastDay), int(kOrderDeleted)}))
        return out;
    while (q.next())
        out.push_back(orderFrom(q));
    return out;
}

// Same filter as historyOrders, so these are exactly the days on which historyOrders has rows, in
// ascending order.
std::vector<int64_t> BrokerStore::historyOrderDays(uint64_t userId, int64_t firstDay, int64_t lastDay) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT DISTINCT day FROM orders WHERE user_id = ? AND day BETWEEN ? AND ?"
                            " AND status <> ? ORDER BY day"),
             {simSqlBig(userId), simSqlBig(firstDay), simSqlBig(lastDay), int(kOrderDeleted)}))
        return {};
    return daysOf(q);
}

std::vector<BrokerTrade> BrokerStore::tradesBetween(uint64_t userId, int64_t firstDay,
                                                    int64_t lastDay) const {
    std::vector<BrokerTrade> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral(
                 "SELECT trade_id, order_id, is_sell, code, price, quantity, created, day FROM trades"
                 " WHERE user_id = ? AND day BETWEEN ? AND ? ORDER BY trade_id"),
             {simSqlBig(userId), simSqlBig(firstDay), simSqlBig(lastDay)}))
        return out;
    while (q.next()) {
        BrokerTrade t;
        t.tradeId = uint64_t(q.value(0).toLongLong());
        t.orderId = uint64_t(q.value(1).toLongLong());
        // user_id is not selected; the argument already fixes it.
        t.userId = userId;
        t.isSell = q.value(2).toInt() != 0;
        t.code = q.value(3).toString();
        t.price = q.value(4).toUInt();
        t.quantity = uint64_t(q.value(5).toLongLong());
        t.created = q.value(6).toLongLong();
        t.day = q.value(7).toLongLong();
        out.push_back(t);
    }
    return out;
}

std::vector<int64_t> BrokerStore::tradeDays(uint64_t userId, int64_t firstDay, int64_t lastDay) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral(
                 "SELECT DISTINCT day FROM trades WHERE user_id = ? AND day BETWEEN ? AND ? ORDER BY day"),
             {simSqlBig(userId), simSqlBig(firstDay), simSqlBig(lastDay)}))
        return {};
    return daysOf(q);
}

// Each order's generated ID is written into its trades and, with the trade IDs, back into past. No
// transaction is opened here, so a failure leaves the rows inserted before it stored.
bool BrokerStore::insertPast(std::vector<BrokerPastOrder>& past) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery orderQuery(db), tradeQuery(db);
    // Prepared once: a year of history is a few thousand rows.
    if (!prepared(
            orderQuery,
            QStringLiteral("INSERT INTO orders (user_id, is_sell, order_type, code, price, quantity, filled,"
                           " enabled, status, created, day, error_code)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) ||
        !prepared(tradeQuery, QStringLiteral("INSERT INTO trades (order_id, user_id, is_sell, code, price,"
                                             " quantity, created, day) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    for (BrokerPastOrder& p : past) {
        BrokerOrder& o = p.order;
        if (!execBound(orderQuery, {simSqlBig(o.userId), int(o.isSell), o.orderType, o.code, o.price,
                                    simSqlBig(o.quantity), simSqlBig(o.filled), int(o.enabled), o.status,
                                    simSqlBig(o.created), simSqlBig(o.day), o.errorCode}))
            return false;
        o.orderId = uint64_t(orderQuery.lastInsertId().toLongLong());
        for (BrokerTrade& t : p.trades) {
            // Links the trade to the order through the ID just generated, replacing whatever
            // orderId it carried.
            t.orderId = o.orderId;
            if (!execBound(tradeQuery,
                           {simSqlBig(t.orderId), simSqlBig(t.userId), int(t.isSell), t.code, t.price,
                            simSqlBig(t.quantity), simSqlBig(t.created), simSqlBig(t.day)}))
                return false;
            t.tradeId = uint64_t(tradeQuery.lastInsertId().toLongLong());
        }
    }
    return true;
}

// Cash tied up in working buy orders, disabled ones included: a buy of 1000 at 50 with 400 filled
// freezes 600 * 50 = 30000. COALESCE makes no such orders read as 0, and a failed query also gives
// 0.
int64_t BrokerStore::frozenCash(uint64_t userId) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT COALESCE(SUM(price * (quantity - filled)), 0) FROM orders"
                            " WHERE user_id = ? AND is_sell = 0 AND status <= 1 AND filled < quantity"),
             {simSqlBig(userId)}) ||
        !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// Unfilled shares of working sell orders for the code: a sell of 500 with 200 filled and an
// unfilled sell of 300 give 300 + 300 = 600.
int64_t BrokerStore::sharesOnSale(uint64_t userId, const QString& code) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!run(q,
             QStringLiteral("SELECT COALESCE(SUM(quantity - filled), 0) FROM orders WHERE user_id = ?"
                            " AND code = ? AND is_sell = 1 AND status <= 1 AND filled < quantity"),
             {simSqlBig(userId), code}) ||
        !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// Rejects a zero quantity or more than the order has left, and rolls the day first so the today
// totals being added to belong to today. All changes are made on a copy; the caller's order is
// replaced only after the commit, so on any failure it stays as it was and nullopt comes back.
std::optional<BrokerTrade> BrokerStore::fill(BrokerOrder& order, uint64_t quantity, uint32_t price,
                                             int64_t now) {
    if (quantity == 0 || quantity > order.remaining() || !rollDay(order.userId)) return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) return std::nullopt;
    BrokerOrder next = order;
    next.filled += quantity;
    next.status = kOrderFilling;
    const int64_t shares = int64_t(quantity);
    // Example: 500 shares at price 1234 give value 617000, which goes into both the position and
    // the account's day total.
    const int64_t value = shares * int64_t(price);
    // tradeId starts at 0 and is set from the insert below; the trade's day is the Hong Kong day
    // of now, not the order's day.
    BrokerTrade t{0,   order.orderId,           order.userId, order.isSell, order.code, price, quantity,
                  now, sim::market::hktDay(now)};
    QSqlQuery q(db);
    // updateOrder opens its own query on the same connection, so its change is part of this
    // transaction.
    bool ok = updateOrder(next) &&
              run(q,
                  QStringLiteral(
                      "INSERT INTO trades (order_id, user_id, is_sell, code, price, quantity, created, day)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {simSqlBig(t.orderId), simSqlBig(t.userId), int(t.isSell), t.code, t.price,
                   simSqlBig(t.quantity), simSqlBig(t.created), simSqlBig(t.day)});
    // Read at once, because the next run on q replaces its last insert ID.
    if (ok) t.tradeId = uint64_t(q.lastInsertId().toLongLong());
    // INSERT OR IGNORE makes sure a row exists for the first buy of a code, so the UPDATE below
    // has a row to change; an existing position is untouched.
    if (ok)
        ok = run(q,
                 QStringLiteral("INSERT OR IGNORE INTO positions (user_id, code, quantity) VALUES (?, ?, 0)"),
                 {simSqlBig(order.userId), order.code});
    // A sell lowers quantity and grows total_sales and the today sell columns; a buy raises
    // quantity and grows total_cost. Either way the account's today_sell or today_buy grows by
    // value, which rollDay later folds into open_cash.
    if (ok && order.isSell) {
        ok =
            run(q,
                QStringLiteral("UPDATE positions SET quantity = quantity - ?, total_sales = total_sales + ?,"
                               " today_sell_qty = today_sell_qty + ?, today_sell_value = today_sell_value + ?"
                               " WHERE user_id = ? AND code = ?"),
                {simSqlBig(shares), simSqlBig(value), simSqlBig(shares), simSqlBig(value),
                 simSqlBig(order.userId), order.code}) &&
            run(q, QStringLiteral("UPDATE broker_accounts SET today_sell = today_sell + ? WHERE user_id = ?"),
                {simSqlBig(value), simSqlBig(order.userId)});
    } else if (ok) {
        ok = run(q,
                 QStringLiteral("UPDATE positions SET quantity = quantity + ?, total_cost = total_cost + ?,"
                                " today_buy_qty = today_buy_qty + ?, today_buy_value = today_buy_value + ?"
                                " WHERE user_id = ? AND code = ?"),
                 {simSqlBig(shares), simSqlBig(value), simSqlBig(shares), simSqlBig(value),
                  simSqlBig(order.userId), order.code}) &&
             run(q, QStringLiteral("UPDATE broker_accounts SET today_buy = today_buy + ? WHERE user_id = ?"),
                 {simSqlBig(value), simSqlBig(order.userId)});
    }
    // A failure anywhere rolls back every row written since the transaction began, including the
    // trade and the order update.
    if (!ok || !db.commit()) {
        db.rollback();
        return std::nullopt;
    }
    order = next;
    return t;
}

} // namespace sim::trade
