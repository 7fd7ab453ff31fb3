/*
 * Answers each quotation keep-alive with the one-byte reply 0, changing nothing.
 */
#include "core/quote/QuoteKeepAliveHandler.h"

#include "core/SimSession.h"

namespace sim::quote {

void QuoteKeepAliveHandler::handle(SimSession& session, const SimRequest& request) {
    session.reply(request, {0});
}

} // namespace sim::quote
