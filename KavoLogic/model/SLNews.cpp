/*
 * Builds a news item from a decoded dictionary, turning a numeric seconds timestamp into a UTC
 * date and leaving the date null when the value is unusable.
 */
#include "model/SLNews.h"

#include <QTimeZone>

#include <cmath>

SLNewsRef SLNews::initWithDic(const QVariantMap& dic) {
    auto news = std::make_shared<SLNews>();
    news->title_ = dic.value(QStringLiteral("title")).toString();
    news->link_ = dic.value(QStringLiteral("target_url")).toString();
    bool ok = false;
    // Example: 1.5 seconds becomes llround(1500.0) = 1500 milliseconds since the epoch.
    const double seconds = dic.value(QStringLiteral("timestamp")).toDouble(&ok);
    // Bounded so the conversion to milliseconds cannot overflow.
    if (ok && std::isfinite(seconds) && std::fabs(seconds) < 1e14)
        news->date_ = QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), QTimeZone::utc());
    return news;
}
