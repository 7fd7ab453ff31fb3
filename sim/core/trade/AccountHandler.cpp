/*
 * Serves the trade account's record query and the order-push subscription, both as fixed-shape
 * replies.
 */
#include "core/trade/AccountHandler.h"

#include "core/SimLog.h"
#include "core/SimPacket.h"
#include "core/SimServer.h"
#include "core/SimSession.h"
#include "core/trade/BrokerRecords.h"

namespace sim::trade {

void AccountHandler::accountInfo(SimSession& session, const SimRequest& request) {
    // The user comes from the session, not from the request.
    const std::vector<uint8_t> record = BrokerRecords::accountRecord(session.server(), session.userId());
    // Success: the result byte and the record; a refusal: the result byte and 8 unused bytes.
    SimBody body(uint32_t(record.size()) + 9);
    // An empty record means none was found for the session's user, and it is answered with result
    // 1.
    if (record.empty())
        body.w().write_u8(1).write_u64(0);
    else
        body.w().write_u8(0).write(record.data(), uint32_t(record.size()));
    if (record.empty())
        simLog("%s: no account record for user %llu", qPrintable(session.peer()),
               static_cast<unsigned long long>(session.userId()));
    session.reply(request, body.take());
}

// Always succeeds and stores nothing; the request body is not read.
void AccountHandler::orderPushSubscription(SimSession& session, const SimRequest& request) {
    SimBody body(9);
    body.w().write_u8(0).write_u64(0);
    session.reply(request, body.take());
}

} // namespace sim::trade
