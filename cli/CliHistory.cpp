// history orders|trades (--day YYYY-MM-DD | --month YYYY-MM): every page of the period's orders or
// trades, and for trades the period's turnover.
#include "CliCommand.h"
#include "CliModels.h"
#include "CliSession.h"

#include "model/KLDateComponents.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// A reply whose Page equals this value has no further page.
constexpr uint32_t kLastPage = 0xFFFFFFFF;
// A server that never reports the last page must not keep the command running for ever.
constexpr int kMostPages = 10000;

int run(CliSession& session, const QStringList& args) {
    const QString usage = QStringLiteral("usage: history orders|trades (--day YYYY-MM-DD | --month YYYY-MM)");
    const CliArgs parsed(args, {QStringLiteral("--day"), QStringLiteral("--month")}, {});
    if (!parsed.ok()) return session.usage(parsed.error());
    const QStringList& words = parsed.positional();
    // kind is 0 for orders and 1 for trades. It is -1 when there is not exactly one word or the
    // word is unknown.
    const int kind = words.size() != 1                          ? -1
                     : words.first() == QLatin1String("orders") ? 0
                     : words.first() == QLatin1String("trades") ? 1
                                                                : -1;
    const bool byDay = parsed.has(QStringLiteral("--day"));
    // Exactly one of --day and --month must be present; byDay equal to has(--month) means both
    // were given or neither.
    if (kind < 0 || byDay == parsed.has(QStringLiteral("--month"))) return session.usage(usage);

    KLDateComponents components;
    if (byDay) {
        const QDate day =
            QDate::fromString(parsed.value(QStringLiteral("--day")), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid()) return session.usage(QStringLiteral("--day needs a date as YYYY-MM-DD"));
        // Day queries give the real day and 0 as the fourth field; month queries give day 1 and 1.
        components = {day.year(), day.month(), day.day(), 0};
    } else {
        const QDate month = QDate::fromString(parsed.value(QStringLiteral("--month")) + QStringLiteral("-01"),
                                              QStringLiteral("yyyy-MM-dd"));
        if (!month.isValid()) return session.usage(QStringLiteral("--month needs a month as YYYY-MM"));
        components = {month.year(), month.month(), 1, 1};
    }

    if (const int status = session.login(); status != kCliOk) return status;
    const QString name = kind == 0 ? kKLNotifyOrderHistoryResponsed : kKLNotifyTradeHistoryResponsed;
    CliNotices notices({name});
    QVariantList records;
    quint64 total = 0;
    uint32_t page = 0;
    // Pages are fetched one after another, and each page's records are appended to records. Total
    // is overwritten each time, so the value from the last reply is the one used.
    for (int asked = 0;; ++asked) {
        if (asked == kMostPages) return session.refused(QStringLiteral("the history does not end"));
        // Only a reply that comes after this request raises the count above before, so an earlier
        // page's reply cannot end the wait.
        const int before = notices.count(name);
        session.service()->historyType(kind, components, page);
        if (!session.waitUntil([&] { return notices.count(name) > before; }))
            return session.timedOut(QStringLiteral("page %1 of the history").arg(page));
        const QVariantMap reply = notices.last(name);
        records += reply.value(QStringLiteral("Records")).toList();
        total = reply.value(QStringLiteral("Total")).toULongLong();
        const uint32_t next = reply.value(QStringLiteral("Page")).toUInt();
        // Stopping when the same page comes back keeps the loop from asking for one page again and
        // again.
        if (next == kLastPage || next == page) break;
        page = next;
    }

    QJsonObject document;
    CliTable table;
    if (kind == 0) {
        QList<KLOrderRef> orders;
        for (const QVariant& v : records)
            orders << v.value<KLOrderRef>();
        // Each variant is cast to an order reference, and listOf builds the JSON array and table
        // rows side by side.
        const auto [json, rows] = cli::listOf(orders, cli::orderJson, cli::orderRow);
        document.insert(QStringLiteral("records"), json);
        table = {cli::orderHeaders(), rows};
    } else {
        QList<KLTradeRef> trades;
        for (const QVariant& v : records)
            trades << v.value<KLTradeRef>();
        const auto [json, rows] = cli::listOf(trades, cli::tradeJson, cli::tradeRow);
        document.insert(QStringLiteral("records"), json);
        // The server's total is in thousandths of a dollar (price in thousandths times quantity).
        document.insert(QStringLiteral("turnover"), double(total) / 1000.0);
        table = {cli::tradeHeaders(), rows};
    }
    // Orders, and trades in JSON mode, print one document and table. Trades in text mode print the
    // table and then a money-formatted turnover line.
    if (session.out().json() || kind == 0) {
        session.out().print(document, table);
    } else {
        session.out().print(QJsonValue(), table);
        session.out().print(QJsonObject{{"turnover", cli::money(double(total) / 1000.0)}},
                            QStringList{"turnover"});
    }
    return kCliOk;
}

const CliCommand::Register registration({"history"},
                                        "history orders|trades (--day YYYY-MM-DD | --month YYYY-MM)", run);

} // namespace
