#pragma once
// Faults a test can switch on to see how a client copes. Server-wide; touched on the server's thread.

struct SimFaults {
    int replyDelayMs = 0;           // every packet waits this long before it is written
    int splitNextReplyPauseMs = -1; // >= 0: the next reply goes out in two writes with this pause between
    bool refuseConnections = false; // new connections are closed at once
};
