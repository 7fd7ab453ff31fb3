#pragma once
// The clock's time text: "HH:mm:ss" of a date at the exchange, Hong Kong time (UTC+8 all year),
// whatever zone the computer is set to; the empty text for no date. One shared formatter.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

class KVTimeTransformer {
public:
    static const KVTimeTransformer& sharedTransformer();

    QString transformedValue(const QDateTime& date) const;

private:
    KVTimeTransformer();

    QTimeZone zone_;
};
