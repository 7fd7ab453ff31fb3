#pragma once
// Watches whether a host name can be reached: resolves it and probes a TCP port now and then, and
// posts "kNetworkReachabilityChangedNotification" (object: the monitor's address as a quintptr;
// user info {"Reachable": bool, "Host": text}) on the main queue whenever the answer changes.
// Lives on the main thread.

#include <QString>

#include <cstdint>
#include <memory>

extern const char* const kNetworkReachabilityChangedNotification;

class ReachabilityMonitor {
public:
    // port: the port to probe; 0 resolves only.
    explicit ReachabilityMonitor(const QString& host, uint16_t port = 0, int intervalMs = 5000);
    ~ReachabilityMonitor();
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    QString host() const;
    void start();
    void stop();
    // Unknown until the first check has finished.
    enum class State { Unknown, Reachable, Unreachable };
    State state() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
