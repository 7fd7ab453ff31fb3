#pragma once
// Running statements of the simulator's SQLite store: values are always bound, never spliced into
// the text. Each call logs its failure under the store's name.

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>

// Prepares, binds in order and runs.
bool simSqlRun(QSqlQuery& query, const QString& sql, const QVariantList& values, const char* store);
// For a statement prepared once and run many times (bulk inserts): prepare, then bind and run.
bool simSqlPrepare(QSqlQuery& query, const QString& sql, const char* store);
bool simSqlExec(QSqlQuery& query, const QVariantList& values, const char* store);

// SQLite integers are signed 64-bit; IDs and amounts go in as such.
inline QVariant simSqlBig(uint64_t v) {
    return QVariant::fromValue(qint64(v));
}
inline QVariant simSqlBig(int64_t v) {
    return QVariant::fromValue(qint64(v));
}
