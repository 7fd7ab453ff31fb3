/*
 * Answers the number of unread tips and marks a tip with a status. After a successful mark, it
 * pushes the new unread counts per type to every session of the account, including the one that
 * marked.
 */
#include "core/trade/TipsHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/trade/PushBuilder.h"

namespace sim::trade {

void TipsHandler::list(SimSession& session, const SimRequest& request) {
    SimBody body(16);
    body.w().write_u8(0).write_u64(0).write_u32(session.server().store().tipCount(session.userId()));
    session.reply(request, body.take());
}

void TipsHandler::mark(SimSession& session, const SimRequest& request) {
    util_byteios r = request.reader();
    uint32_t tip = 0;
    uint8_t status = 0;
    // Only the 4-byte counter is skipped, since this request carries no user ID.
    r.read(4).read_u32(tip).read_u8(status);
    // A short body or a tip the store refuses gives flag 1, a log line and no push.
    const bool marked = r.ok && session.server().store().markTip(session.userId(), tip, status);
    if (!marked) simLog("%s: tip %u not marked", qPrintable(session.peer()), tip);
    SimBody body(16);
    body.w().write_u8(marked ? 0 : 1).write_u64(0);
    session.reply(request, body.take());
    if (marked) pushCounts(session.server(), session.userId());
}

void TipsHandler::pushCounts(SimServer& server, uint64_t userId) {
    const std::vector<uint8_t> push = PushBuilder::tipsCount(server.store().unreadTipCounts(userId));
    for (SimSession* s : server.sessionsOf(userId))
        s->push(PushBuilder::kCommand, push);
}

} // namespace sim::trade
