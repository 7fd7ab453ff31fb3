#pragma once
// A news headline with its link.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>

class SLNews;
using SLNewsRef = std::shared_ptr<SLNews>;

class SLNews {
public:
    // From "title", "target_url" (the link) and "timestamp" (seconds since 1970 as a number; the
    // date is none when it is missing or not a number).
    static SLNewsRef initWithDic(const QVariantMap& dic);

    QString title() const { return title_; }
    void setTitle(const QString& v) { title_ = v; }
    QString link() const { return link_; }
    void setLink(const QString& v) { link_ = v; }
    // UTC.
    QDateTime date() const { return date_; }
    void setDate(const QDateTime& v) { date_ = v; }

private:
    QString title_;
    QString link_;
    QDateTime date_;
};

Q_DECLARE_METATYPE(SLNewsRef)
