#pragma once
// 5004 quotation key update: sec → u8 0, new 16-byte quotation key, sealed under the key it
// replaces; the replaced key keeps opening requests that were already on their way.

class SimSession;
struct SimRequest;

namespace sim::quote {

class QuoteKeyUpdateHandler {
public:
    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::quote
