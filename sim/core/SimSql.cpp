/*
 * Wraps QSqlQuery so that any failed prepare or exec is logged through simLog under the caller's
 * store name and reported as false.
 */
#include "core/SimSql.h"

#include "core/SimLog.h"

#include <QSqlError>

bool simSqlPrepare(QSqlQuery& query, const QString& sql, const char* store) {
    if (query.prepare(sql)) return true;
    simLog("%s: cannot prepare (%s)", store, qPrintable(query.lastError().text()));
    return false;
}

// Binds value i to placeholder i in order, so a statement prepared once can be run again with new
// values.
bool simSqlExec(QSqlQuery& query, const QVariantList& values, const char* store) {
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (query.exec()) return true;
    simLog("%s: query failed (%s)", store, qPrintable(query.lastError().text()));
    return false;
}

// A failed prepare stops here, and exec never runs.
bool simSqlRun(QSqlQuery& query, const QString& sql, const QVariantList& values, const char* store) {
    return simSqlPrepare(query, sql, store) && simSqlExec(query, values, store);
}
