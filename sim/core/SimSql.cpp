#include "core/SimSql.h"

#include "core/SimLog.h"

#include <QSqlError>

bool simSqlRun(QSqlQuery& query, const QString& sql, const QVariantList& values, const char* store) {
    if (!query.prepare(sql)) {
        simLog("%s: cannot prepare (%s)", store, qPrintable(query.lastError().text()));
        return false;
    }
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        simLog("%s: query failed (%s)", store, qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}
