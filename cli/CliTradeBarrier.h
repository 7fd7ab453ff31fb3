#pragma once
// Some trade-connection replies change nothing in the library and post nothing (a watchlist or
// settings upload). The server answers one connection's requests in order, so the answer to a
// statement query sent behind such a request means the request was handled.

#include "CliSession.h"

#include "service/KLNotifications.h"
#include "service/KLTradeService.h"

#include <QDateTime>

namespace cli {

// kCliOk once everything sent before on the trade connection was answered, else the time-out's
// exit status (reason printed).
inline int waitForEarlierRequests(CliSession& session, const QString& what) {
    CliNotices notices({kKLNotifyBalanceMonthResponsed});
    session.service()->balanceMonth(uint64_t(QDateTime::currentSecsSinceEpoch()));
    if (!session.waitUntil([&] { return notices.count(kKLNotifyBalanceMonthResponsed) > 0; }))
        return session.timedOut(what);
    return kCliOk;
}

} // namespace cli
