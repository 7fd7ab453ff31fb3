#pragma once
// 5003 quotation keep-alive: sec → u8 0.

class SimSession;
struct SimRequest;

namespace sim::quote {

class QuoteKeepAliveHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::quote
