#pragma once
// What a server has served and sent since it started: the figures a load run checks its clients
// against. Counted on the server's thread.

#include <cstdint>

struct SimTraffic {
    uint64_t requests = 0;     // requests that passed the session's checks (logins included)
    uint64_t replies = 0;      // replies handed to a connection
    uint64_t pushes = 0;       // pushes handed to a connection
    uint64_t priceRecords = 0; // price records carried by those pushes (3152)
};
