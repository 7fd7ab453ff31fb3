/*
 * Answers a keep-alive with a zero result byte and the server's current time in whole seconds
 * since the epoch.
 */
#include "core/trade/KeepAliveHandler.h"

#include "core/SimPacket.h"
#include "core/SimSession.h"

#include <QDateTime>

namespace sim::trade {

void KeepAliveHandler::handle(SimSession& session, const SimRequest& request) {
    SimBody body(16);
    body.w().write_u8(0).write_u64(uint64_t(QDateTime::currentSecsSinceEpoch()));
    session.reply(request, body.take());
}

} // namespace sim::trade
