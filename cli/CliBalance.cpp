// balance summary | month YYYY-MM | day YYYY-MM-DD: the account's balance statements. The figures
// are whole Hong Kong dollars as the server sends them.
#include "CliCommand.h"
#include "CliSession.h"

#include "model/KLPosition.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

namespace {

using cli::hongKong;

// Statements are kept per Hong Kong trading day; noon there is inside the day wherever this runs.
uint64_t noonOf(const QDate& day) {
    // Builds 12:00 on that date in the Hong Kong zone and returns its epoch seconds. Noon in Hong
    // Kong is 04:00 UTC of the same day, so the moment falls inside the same calendar day in any
    // zone from UTC-11 to UTC+11.
    return uint64_t(QDateTime(day, QTime(12, 0), hongKong()).toSecsSinceEpoch());
}

// Times arrive as unsigned seconds; they are held as qint64 so that one value can go into
// QJsonObject and into the date text alike.
qint64 secondsOf(const QVariant& v) {
    return qint64(v.toULongLong());
}

// A statement stamped at a day's noon in Hong Kong prints as that Hong Kong date, whatever the
// local zone.
QString dayText(qint64 seconds) {
    return cli::hongKongDate(seconds);
}

// Plain digits with no separators or decimals, since the figures are already whole dollars.
QString whole(qint64 dollars) {
    return QString::number(dollars);
}

// Asks for every summary record from epoch 0 up to now and waits for one reply. Each record
// becomes a date and a value; JSON keeps the raw seconds, while the table shows Hong Kong dates.
int summary(CliSession& session) {
    // The collector is made before the request goes out, so a reply that comes back at once is
    // still counted.
    CliNotices notices({kKLNotifyBalanceSummaryResponsed});
    session.service()->balanceSummaryFrom(0, uint64_t(QDateTime::currentSecsSinceEpoch()));
    // A false return from waitUntil is reported through timedOut, and its status becomes the
    // command's exit status.
    if (!session.waitUntil([&] { return notices.count(kKLNotifyBalanceSummaryResponsed) > 0; }))
        return session.timedOut(QStringLiteral("the balance summary"));
    const QVariantMap reply = notices.last(kKLNotifyBalanceSummaryResponsed);
    QJsonArray records;
    CliTable table{{"date", "value"}, {}};
    // A reply with no Records key gives an empty list, so an empty array and an empty table are
    // printed rather than an error.
    for (const QVariant& v : reply.value(QStringLiteral("Records")).toList()) {
        const QVariantMap r = v.toMap();
        const qint64 time = secondsOf(r.value(QStringLiteral("Time")));
        const qint64 value = r.value(QStringLiteral("Value")).toLongLong();
        records.append(QJsonObject{{"time", time}, {"value", value}});
        table.rows.append({dayText(time), whole(value)});
    }
    // Max is passed through as it comes, with no further use here.
    const qint64 max = reply.value(QStringLiteral("Max")).toLongLong();
    session.out().print(QJsonObject{{"records", records}, {"max", max}}, table);
    return kCliOk;
}

// first is the first of the month; adding 14 days gives the 15th, and noon on that day is the
// moment sent for the month's statement.
int month(CliSession& session, const QDate& first) {
    CliNotices notices({kKLNotifyBalanceMonthResponsed});
    session.service()->balanceMonth(noonOf(first.addDays(14)));
    if (!session.waitUntil([&] { return notices.count(kKLNotifyBalanceMonthResponsed) > 0; }))
        return session.timedOut(QStringLiteral("the month's statement"));
    const QVariantMap reply = notices.last(kKLNotifyBalanceMonthResponsed);
    QJsonArray records;
    CliTable table{{"date", "position", "cash", "total", "changed"}, {}};
    // The total is worked out here as position plus cash, e.g. position 8000 and cash 2000 give
    // 10000. It is not read from the reply.
    for (const QVariant& v : reply.value(QStringLiteral("Records")).toList()) {
        const QVariantMap r = v.toMap();
        const qint64 time = secondsOf(r.value(QStringLiteral("Time")));
        const qint64 position = r.value(QStringLiteral("Position")).toLongLong();
        const qint64 cash = r.value(QStringLiteral("Cash")).toLongLong();
        // Any non-zero Modify counts as modified and shows as "yes".
        const bool modified = r.value(QStringLiteral("Modify")).toUInt() != 0;
        records.append(QJsonObject{{"time", time},
                                   {"position", position},
                                   {"cash", cash},
                                   {"total", position + cash},
                                   {"modified", modified}});
        table.rows.append({dayText(time), whole(position), whole(cash), whole(position + cash),
                           modified ? QStringLiteral("yes") : QStringLiteral("no")});
    }
    const qint64 max = reply.value(QStringLiteral("Max")).toLongLong();
    session.out().print(QJsonObject{{"records", records}, {"max", max}}, table);
    return kCliOk;
}

int day(CliSession& session, const QDate& date) {
    // The library drops a refused statement without a word. The server answers in order, so the
    // month's statement asked right behind it tells "no statement" from "no answer yet".
    CliNotices notices({kKLNotifyBalanceDayResponsed, kKLNotifyBalanceMonthResponsed});
    // The order matters: the day request goes first, so the month reply can only come after the
    // day reply, if one is sent at all.
    session.service()->balanceDay(noonOf(date));
    session.service()->balanceMonth(noonOf(date));
    if (!session.waitUntil([&] {
            return notices.count(kKLNotifyBalanceDayResponsed) > 0 ||
                   notices.count(kKLNotifyBalanceMonthResponsed) > 0;
        }))
        return session.timedOut(QStringLiteral("the day's statement"));
    // This is checked after the wait. If both replies have come, the day reply wins; a month reply
    // on its own means the day was refused.
    if (notices.count(kKLNotifyBalanceDayResponsed) == 0)
        return session.refused(QStringLiteral("no statement for %1").arg(date.toString(Qt::ISODate)));

    const QVariantMap reply = notices.last(kKLNotifyBalanceDayResponsed);
    const qint64 time = secondsOf(reply.value(QStringLiteral("Time")));
    const qint64 cash = reply.value(QStringLiteral("Cash")).toLongLong();
    QJsonArray positions;
    CliTable table{{"code", "quantity", "value", "name"}, {}};
    qint64 positionValue = 0;
    // Positions come as KLPositionRef inside variants. Null ones are skipped and add nothing to
    // positionValue.
    for (const QVariant& v : reply.value(QStringLiteral("Positions")).toList()) {
        const KLPositionRef p = v.value<KLPositionRef>();
        if (!p) continue;
        // The value is held as qint64 so that it sums with the whole-dollar cash figure.
        const qint64 value = qint64(p->value());
        positionValue += value;
        positions.append(QJsonObject{
            {"code", p->code()}, {"name", p->name()}, {"quantity", qint64(p->quantity())}, {"value", value}});
        table.rows.append({p->code(), QString::number(p->quantity()), whole(value), p->name()});
    }
    // total is cash plus every position's value, e.g. cash 1000 and positions worth 250 and 750
    // give 2000.
    const QJsonObject head{
        {"time", time}, {"cash", cash}, {"positionValue", positionValue}, {"total", cash + positionValue}};
    // In JSON mode, one object is printed with the positions array nested in it, together with an
    // empty table.
    if (session.out().json()) {
        QJsonObject document = head;
        document.insert(QStringLiteral("positions"), positions);
        session.out().print(document, CliTable{});
        return kCliOk;
    }
    // Text mode adds the Hong Kong date and swaps the three money numbers for their text form. The
    // fields print as labelled lines in the listed order, and the positions table follows with no
    // JSON.
    QJsonObject lines = head;
    lines.insert(QStringLiteral("date"), dayText(time));
    for (const char* key : {"cash", "positionValue", "total"})
        lines.insert(QLatin1String(key), whole(head.value(QLatin1String(key)).toInteger()));
    session.out().print(lines, {"date", "cash", "positionValue", "total"});
    session.out().print(QJsonValue(), table);
    return kCliOk;
}

// Every argument is checked before login, so a usage mistake never opens a session.
int run(CliSession& session, const QStringList& args) {
    const QString usage =
        QStringLiteral("usage: balance summary | balance month YYYY-MM | balance day YYYY-MM-DD");
    const CliArgs parsed(args, {}, {});
    if (!parsed.ok()) return session.usage(parsed.error());
    const QStringList& words = parsed.positional();
    if (words.isEmpty()) return session.usage(usage);
    const QString& what = words.first();
    QDate date;
    if (what == QLatin1String("summary")) {
        if (words.size() != 1) return session.usage(usage);
    } else if (what == QLatin1String("month")) {
        // YYYY-MM becomes YYYY-MM-01 so that QDate can check the month. A wrong word count leaves
        // date invalid and ends in the usage message.
        if (words.size() == 2)
            date = QDate::fromString(words[1] + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) return session.usage(QStringLiteral("balance month needs a month as YYYY-MM"));
    } else if (what == QLatin1String("day")) {
        if (words.size() == 2) date = QDate::fromString(words[1], QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) return session.usage(QStringLiteral("balance day needs a date as YYYY-MM-DD"));
    } else {
        return session.usage(usage);
    }

    // Login happens only after parsing has succeeded; a non-OK login status is returned unchanged.
    if (const int status = session.login(); status != kCliOk) return status;
    if (what == QLatin1String("summary")) return summary(session);
    if (what == QLatin1String("month")) return month(session, date);
    // Only the summary, month and day words get past validation, so anything left here is day.
    return day(session, date);
}

const CliCommand::Register
    registration({"balance"}, "balance summary | balance month YYYY-MM | balance day YYYY-MM-DD", run);

} // namespace
