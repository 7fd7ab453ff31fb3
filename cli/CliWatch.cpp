// watch add|remove|set CODE...: changes the watchlist the server keeps and prints the new list.
#include "CliCommand.h"
#include "CliModels.h"
#include "CliSession.h"
#include "CliTradeBarrier.h"

#include "model/KLSymbol.h"
#include "model/KLUser.h"
#include "service/KLDataCenter.h"
#include "service/KLTradeService.h"
#include "trade/KLWatchListMerge.h"

namespace {

// Any failure returns its status before the local list changes: usage errors in the arguments or
// codes, a failed login, or a missing user record.
int run(CliSession& session, const QStringList& args) {
    const CliArgs parsed(args, {}, {});
    if (!parsed.ok()) return session.usage(parsed.error());
    QStringList words = parsed.positional();
    static const QStringList actions{QStringLiteral("add"), QStringLiteral("remove"), QStringLiteral("set")};
    // The action becomes its index in actions (add 0, remove 1, set 2), and that number goes to
    // both the local merge and the upload; no words gives -1.
    const int action = words.isEmpty() ? -1 : int(actions.indexOf(words.first()));
    // An action needs at least one code, so "watch add" alone is a usage error.
    if (action < 0 || words.size() < 2)
        return session.usage(QStringLiteral("usage: watch add|remove|set CODE..."));
    words.removeFirst();
    QStringList codes;
    // Duplicates are dropped and first-seen order kept: "add 00700 00005 00700" yields codes
    // {00700, 00005}.
    for (const QString& word : words)
        if (!codes.contains(word)) codes << word;

    if (const int status = session.login(); status != kCliOk) return status;
    QList<KLSymbolRef> symbols;
    for (const QString& code : codes) {
        const KLSymbolRef symbol = KLSymbol::initWithCode(code);
        // The first unknown code stops the command, so no code is merged or uploaded.
        if (!symbol) return session.usage(QStringLiteral("%1 is not in the stock list").arg(code));
        symbols << symbol;
    }
    const KLUserRef user = KLDataCenter::defaultCenter()->user();
    if (!user) return session.refused(QStringLiteral("logged in without an account record"));

    // The library leaves the local list to the caller, as the window does: the same merge a push
    // from another session gets.
    user->setFavStocks(mergePushedWatchList(user->favStocks(), action, symbols));
    // The upload gets the de-duplicated code strings rather than the symbols.
    session.service()->watchListUploadWitchAction(action, codes);
    // If this wait fails, the local list has already been merged above and stays changed.
    if (const int status = cli::waitForEarlierRequests(session, QStringLiteral("the watchlist upload"));
        status != kCliOk)
        return status;

    // The printed list is read back from the user after the merge.
    const auto [json, rows] = cli::listOf(user->favStocks(), cli::stockJson, cli::stockRow);
    session.out().print(json, CliTable{cli::stockHeaders(), rows});
    return kCliOk;
}

const CliCommand::Register registration({"watch"}, "watch add|remove|set CODE...", run);

} // namespace
