// chart CODE --intraday | --kline day|week|month: the chart series from the quotation connection.
#include "CliCommand.h"
#include "CliSession.h"

#include "market/KLQuotationSocket.h"
#include "model/KLKLineItem.h"
#include "model/KLSymbol.h"
#include "model/KLSymbolData.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"
#include "support/KLDeployment.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// The quotation connection logs in on its own after the trade login and says nothing when it is
// ready; a request sent before that goes unanswered, so it is repeated until the series comes.
constexpr int kRepeatMs = 1500;

// Turnover comes as price thousandths times shares.
double dollars(uint64_t thousandths) {
    // Divides by 1000, e.g. 1500500 thousandths gives 1500.5 dollars.
    return double(thousandths) / 1000.0;
}

// Holds the fields that the intraday series and the candle series share.
QJsonObject seriesJson(const KLSymbolData& data, const QString& code) {
    return {{"code", code},
            {"type", data.type()},
            {"previousClosePrice", data.previousClosePrice()},
            {"priceHigh", data.priceHigh()},
            {"priceLow", data.priceLow()},
            {"volumeHigh", qint64(data.volumeHigh())}};
}

// Adds the day's volume and turnover totals, then one item per non-null point. The table shows
// times through cli::time, and turnover in dollars.
void printIntraday(CliSession& session, const KLSymbolData& data, const QString& code) {
    QJsonObject document = seriesJson(data, code);
    document.insert(QStringLiteral("volumeTotal"), qint64(data.volumeTotal()));
    document.insert(QStringLiteral("turnoverTotal"), dollars(data.turnoverTotal()));
    QJsonArray items;
    CliTable table{{"time", "price", "average", "volume", "turnover"}, {}};
    for (const KLSharingPlanItemRef& item : data.items()) {
        if (!item) continue;
        items.append(QJsonObject{{"time", qint64(item->time())},
                                 {"close", item->close()},
                                 {"average", item->average()},
                                 {"volume", qint64(item->volume())},
                                 {"turnover", dollars(item->turnover())}});
        table.rows.append({cli::time(item->time()), cli::price(item->close()), cli::price(item->average()),
                           QString::number(item->volume()), cli::money(dollars(item->turnover()))});
    }
    document.insert(QStringLiteral("items"), items);
    session.out().print(document, table);
}

// Keeps only items that are KLKLineItem candles. Each row shows the Hong Kong date, OHLC, volume,
// turnover and the three moving averages.
void printKline(CliSession& session, const KLSymbolData& data, const QString& code) {
    QJsonObject document = seriesJson(data, code);
    QJsonArray items;
    CliTable table{{"date", "open", "high", "low", "close", "volume", "turnover", "ma5", "ma10", "ma20"}, {}};
    for (const KLSharingPlanItemRef& item : data.items()) {
        // dynamic_pointer_cast gives null for an item of another type, so that item is left out of
        // both the JSON and the table.
        const auto candle = std::dynamic_pointer_cast<KLKLineItem>(item);
        if (!candle) continue;
        items.append(QJsonObject{{"time", qint64(candle->time())},
                                 {"open", candle->open()},
                                 {"high", candle->high()},
                                 {"low", candle->low()},
                                 {"close", candle->close()},
                                 {"volume", qint64(candle->volume())},
                                 {"turnover", dollars(candle->turnover())},
                                 {"ma5", candle->ma5()},
                                 {"ma10", candle->ma10()},
                                 {"ma20", candle->ma20()}});
        table.rows.append({cli::hongKongDate(candle->time()), cli::price(candle->open()),
                           cli::price(candle->high()), cli::price(candle->low()), cli::price(candle->close()),
                           QString::number(candle->volume()), cli::money(dollars(candle->turnover())),
                           cli::price(candle->ma5()), cli::price(candle->ma10()),
                           cli::price(candle->ma20())});
    }
    document.insert(QStringLiteral("items"), items);
    session.out().print(document, table);
}

int run(CliSession& session, const QStringList& args) {
    const QString usage = QStringLiteral("usage: chart CODE --intraday | chart CODE --kline day|week|month");
    // --kline takes a value and --intraday is a bare flag, as the later value() and has() calls
    // read them.
    const CliArgs parsed(args, {QStringLiteral("--kline")}, {QStringLiteral("--intraday")});
    if (!parsed.ok()) return session.usage(parsed.error());
    const bool intraday = parsed.has(QStringLiteral("--intraday"));
    const bool kline = parsed.has(QStringLiteral("--kline"));
    // intraday == kline rejects both the case where both are given and the case where neither is,
    // so exactly one mode and one code remain.
    if (parsed.positional().size() != 1 || intraday == kline) return session.usage(usage);
    const QString code = parsed.positional().first();
    int type = 0; // the candle type the quotation server knows: 2 day, 3 week, 4 month
    if (kline) {
        static const QStringList periods{QStringLiteral("day"), QStringLiteral("week"),
                                         QStringLiteral("month")};
        const qsizetype index = periods.indexOf(parsed.value(QStringLiteral("--kline")));
        if (index < 0) return session.usage(QStringLiteral("--kline takes day, week or month"));
        // The index in periods maps to the server's type: day 0 gives 2, week 1 gives 3, month 2
        // gives 4.
        type = int(index) + 2;
    }

    if (const int status = session.login(); status != kCliOk) return status;
    // Checked after login because the rule depends on the logged-in user; the message names the
    // deployment file path.
    if (!KLQuotationSocket::allowedForCurrentUser())
        return session.refused(
            QStringLiteral("charts are not available: this installation opens the quotation connection only "
                           "for the account its deployment settings name (quotationAccount in %1)")
                .arg(KLDeployment::filePath()));
    const KLSymbolRef symbol = KLSymbol::initWithCode(code);
    // A null symbol means the code is unknown, which is reported as a usage error.
    if (!symbol) return session.usage(QStringLiteral("%1 is not in the stock list").arg(code));

    // The mode picks which notification the answer arrives on.
    const QString name = intraday ? kKLNotifySharingData : kKLNotifyKLineData;
    CliNotices notices({name});
    const auto answer = [&]() -> KLSymbolDataRef {
        // Scans every collected notice and takes the first series that is not a push and matches
        // the code. Codes compare as numbers, so "00700" matches 700. For candles the type must
        // match as well.
        for (const KLNotification& n : notices.named(name)) {
            const auto data = n.userInfo.value(kKLResponseData).value<KLSymbolDataRef>();
            if (data && !data->push() && data->code() == int32_t(code.toUInt()) &&
                (intraday || data->type() == type))
                return data;
        }
        return nullptr;
    };
    // The timer starts already expired, so the first poll sends the request at once.
    QDeadlineTimer repeat(0);
    const bool answered = session.waitUntil([&] {
        if (answer()) return true;
        // The request is sent again every kRepeatMs until a matching series turns up or waitUntil
        // gives up.
        if (repeat.hasExpired()) {
            if (intraday)
                session.service()->infoSharingPlan(code);
            else
                session.service()->infoKline(code, type);
            repeat.setRemainingTime(kRepeatMs);
        }
        return false;
    });
    if (!answered) return session.timedOut(QStringLiteral("the chart of %1").arg(code));
    // answer() is searched again to get the series that ended the wait; the result is dereferenced
    // directly.
    if (intraday)
        printIntraday(session, *answer(), code);
    else
        printKline(session, *answer(), code);
    return kCliOk;
}

// Registers the single name "chart".
const CliCommand::Register registration({"chart"},
                                        "chart CODE --intraday | chart CODE --kline day|week|month", run);

} // namespace
