/*
 * Formats a date as HH:mm:ss in a fixed zone 28800 seconds east of UTC, using one instance built
 * on first use; an invalid date gives empty text.
 */
#include "screens/clock/KVTimeTransformer.h"

const KVTimeTransformer& KVTimeTransformer::sharedTransformer() {
    static const KVTimeTransformer transformer;
    return transformer;
}

KVTimeTransformer::KVTimeTransformer() : zone_(8 * 3600) {}

QString KVTimeTransformer::transformedValue(const QDateTime& date) const {
    if (!date.isValid()) return QString();
    return date.toTimeZone(zone_).toString(QStringLiteral("HH:mm:ss"));
}
