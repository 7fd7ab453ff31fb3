// orders, trades, triggers, watchlist: today's lists as the login loaded them.
#include "CliCommand.h"
#include "CliModels.h"
#include "CliSession.h"

#include "market/KLTradingData.h"
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLNotifications.h"
#include "service/KLTradeService.h"

#include <QDeadlineTimer>
#include <QSet>

namespace {

// Stock fields plus quote fields. The quote fields are raw integers, except percentChange, which
// is a double.
QJsonObject symbolJson(const KLSymbol& s) {
    QJsonObject json = cli::stockJson(s);
    json.insert("price", qint64(s.price()));
    json.insert("previousClose", qint64(s.previousClose()));
    json.insert("change", qint64(s.change()));
    json.insert("percentChange", double(s.percentChange()));
    json.insert("high", qint64(s.high()));
    json.insert("low", qint64(s.low()));
    json.insert("volume", qint64(s.volume()));
    json.insert("turnover", qint64(s.turnover()));
    return json;
}

// A price of 0 counts as not priced yet and blanks the price, change and percent columns. A priced
// row shows the percent with two decimals and a '%'.
QStringList symbolRow(const KLSymbol& s) {
    const bool priced = s.price() != 0;
    return {s.code(), priced ? cli::price(s.price()) : QString(), priced ? cli::price(s.change()) : QString(),
            priced ? QString::number(double(s.percentChange()), 'f', 2) + '%' : QString(), s.name()};
}

// One function serves four names and branches on options().command. It takes no arguments, logs
// in, and needs an account record.
int run(CliSession& session, const QStringList& args) {
    const QString command = session.options().command;
    if (!args.isEmpty()) return session.usage(QStringLiteral("%1 takes no arguments").arg(command));
    if (const int status = session.login(); status != kCliOk) return status;
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    if (!user) return session.refused(QStringLiteral("logged in without an account record"));

    if (command == QLatin1String("orders")) {
        const auto [array, rows] = cli::listOf(user->orders(), cli::orderJson, cli::orderRow);
        session.out().print(array, {cli::orderHeaders(), rows});
    } else if (command == QLatin1String("trades")) {
        const auto [array, rows] = cli::listOf(user->trades(), cli::tradeJson, cli::tradeRow);
        session.out().print(array, {cli::tradeHeaders(), rows});
    } else if (command == QLatin1String("triggers")) {
        // Triggers keep the full order JSON but use the trigger column layout in the table.
        const auto [array, rows] = cli::listOf(user->triggers(), cli::orderJson, cli::triggerRow);
        session.out().print(array, {cli::triggerHeaders(), rows});
    } else {
        // Only non-null watchlist symbols are passed on. waitForFirstPrices runs before the rows
        // are built because the rows read each symbol's current price.
        QStringList codes;
        for (const KLSymbolRef& s : user->favStocks())
            if (s) codes << s->code();
        session.waitForFirstPrices(codes);
        const auto [array, rows] = cli::listOf(user->favStocks(), symbolJson, symbolRow);
        session.out().print(array, {{"code", "price", "change", "change%", "name"}, rows});
    }
    return kCliOk;
}

const CliCommand::Register registration({"orders", "trades", "triggers", "watchlist"},
                                        "orders|trades|triggers|watchlist", run);

} // namespace
