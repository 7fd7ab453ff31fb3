// account: the funds and the positions valued at live prices.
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

#include <cstdio>

namespace {

// Rejects any arguments, logs in, waits for the first prices of the held codes, then prints the
// funds and positions as one JSON object or as two text blocks.
int run(CliSession& session, const QStringList& args) {
    if (!args.isEmpty()) return session.usage(QStringLiteral("account takes no arguments"));
    // Any status other than kCliOk from the login is returned unchanged.
    if (const int status = session.login(); status != kCliOk) return status;
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    if (!user) return session.refused(QStringLiteral("logged in without an account record"));

    QStringList codes;
    // Collects each held code once, in order of first appearance, and skips null positions.
    for (const KLPositionRef& p : user->positions())
        if (p && !codes.contains(p->code())) codes << p->code();
    session.waitForFirstPrices(codes);

    // Read after the prices so value, profit and the derived funds include them.
    const QList<std::pair<QString, double>> money{{"cash", user->cash()},
                                                  {"balance", user->balance()},
                                                  {"positionValue", user->positionValue()},
                                                  {"puchasingPower", user->puchasingPower()},
                                                  {"freezeCash", user->freezeCash()},
                                                  {"withdrawCash", user->withdrawCash()},
                                                  {"loanOrMta", user->loanOrMta()}};
    QJsonObject funds;
    QJsonObject fundTexts;
    QStringList keys;
    // Each key gets its number in funds and its money text in fundTexts; keys records the order in
    // which they are printed.
    for (const auto& [key, amount] : money) {
        funds.insert(key, amount);
        fundTexts.insert(key, cli::money(amount));
        keys << key;
    }
    // accountType goes only into the JSON object and is left out of keys; the text output shows
    // accountTypeString alone.
    funds.insert("accountType", int(user->accountType()));
    funds.insert("accountTypeString", user->accountTypeString());
    fundTexts.insert("accountTypeString", user->accountTypeString());
    keys << "accountTypeString";

    // The JSON array and the table rows are built from the same positions, so both outputs list
    // the same entries.
    const auto [positions, rows] = cli::listOf(user->positions(), cli::positionJson, cli::positionRow);
    if (session.out().json()) {
        // In JSON mode the positions are nested in the funds object, so a single document is
        // printed.
        funds.insert("positions", positions);
        session.out().print(funds, keys);
        return kCliOk;
    }
    session.out().print(fundTexts, keys);
    // In text mode a blank line separates the funds from the positions table.
    std::fputs("\n", stdout);
    session.out().print(QJsonValue(positions), CliTable{cli::positionHeaders(), rows});
    return kCliOk;
}

// Registers the command under "account" when the program starts, during static initialisation.
const CliCommand::Register registration({"account"}, "account", run);

} // namespace
