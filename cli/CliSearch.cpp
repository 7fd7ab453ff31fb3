// search: stocks of the list whose code, names or keywords match a pattern.
#include "CliCommand.h"
#include "CliModels.h"
#include "CliSession.h"

#include "model/KLStockSearch.h"
#include "service/KLDataCenter.h"

#include <algorithm>

namespace {

int run(CliSession& session, const QStringList& args) {
    const QString pattern = args.join(' ').trimmed();
    if (pattern.isEmpty()) return session.usage(QStringLiteral("usage: search PATTERN"));
    if (const int status = session.login(); status != kCliOk) return status;
    const KLStockListRef list = KLDataCenter::defaultCenter()->stockList();
    if (!list) return session.timedOut(QStringLiteral("the stock list"));

    QList<KLStockRef> found = KLStockSearch::match(list, pattern);
    // Name matches come in no particular order; a stable order makes runs comparable.
    std::sort(found.begin(), found.end(),
              [](const KLStockRef& a, const KLStockRef& b) { return a->code() < b->code(); });
    const auto [array, rows] = cli::listOf(found, cli::stockJson, cli::stockRow);
    session.out().print(array, {cli::stockHeaders(), rows});
    return kCliOk;
}

const CliCommand::Register registration({"search"}, "search PATTERN", run);

} // namespace
