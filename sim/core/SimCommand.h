#pragma once
// A dispatch entry of the market and quotation connections. Requests built with the security counter
// carry it first; the session checks it before the handler runs, as on the trade connection.

#include <cstdint>

class SimSession;
struct SimRequest;

using SimHandler = void (*)(SimSession& session, const SimRequest& request);

struct SimCommand {
    uint16_t command;
    const char* name; // for the log
    bool carriesSecurityCounter;
    SimHandler handle;
};
