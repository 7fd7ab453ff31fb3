#pragma once
// Running one statement of the simulator's SQLite store: values are always bound, never spliced
// into the text.

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Prepares, binds in order and runs; logs under the store's name and returns false on failure.
bool simSqlRun(QSqlQuery& query, const QString& sql, const QVariantList& values, const char* store);
