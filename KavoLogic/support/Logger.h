#pragma once

// The process log: one dispatcher that hands each message to its sinks on a single worker thread.
// Plain C++ with no Qt, so the simulator and the fuzz targets can log through it as well.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Severity flags, one bit each; a level mask is an OR of them.
enum LogFlag : int {
    LogFlagError = 1 << 0,
    LogFlagWarning = 1 << 1,
    LogFlagInfo = 1 << 2,
    LogFlagDebug = 1 << 3,
    LogFlagVerbose = 1 << 4,
};

// One message as the sinks see it. The thread and time are those of the call, not of the write,
// so a line written later by the worker still tells who logged it and when.
struct LogMessage {
    int flag = 0;
    int level = 0; // the level mask of the calling file
    int context = 0;
    std::string file;
    std::string function;
    int line = 0;
    std::optional<std::string> tag;
    std::string text;
    std::uint64_t threadId = 0; // kernel thread id of the caller
    std::chrono::system_clock::time_point timestamp;
};

// A destination for messages. Logger calls logMessage from one thread at a time, in call order.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void logMessage(const LogMessage& message) = 0;
};

class Logger {
public:
    // The process-wide dispatcher. It is never destroyed, so code running during static destruction
    // may still log; at normal exit its queue is drained and its worker joined, and any later call is
    // written directly on the calling thread.
    static Logger& shared();

    // A private dispatcher (tests). Its destructor writes what is still queued and joins the worker.
    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // A sink receives the messages logged after it was added, in the order sinks were added.
    void addLogger(std::shared_ptr<LogSink> sink);
    // Returns once the messages logged before the removal have been written, so the sink is not called
    // again afterwards (unless called from inside a sink, where waiting would deadlock).
    void removeLogger(const std::shared_ptr<LogSink>& sink);
    void removeAllLoggers();

    // Formats the message and queues it for the sinks. A synchronous call returns after every sink has
    // written it, and so after every message queued before it; an asynchronous call returns at once.
    // The level mask is not checked here: the KLLog macros filter at compile time.
    void log(bool synchronous, int levelMask, int flag, int context, const char* file, const char* function,
             int line, const char* tag, const char* format, ...) __attribute__((format(printf, 10, 11)));

    // Waits until every message queued before the call has been written.
    void flush();

private:
    using SinkList = std::vector<std::shared_ptr<LogSink>>;

    struct Entry {
        LogMessage message;
        std::shared_ptr<const SinkList> sinks; // the sinks attached at the time of the call
    };

    // Idle: no worker yet (started on the first message that has a sink to go to).
    // Stopped: the worker has exited for good; messages are then written on the caller's thread.
    enum class State { Idle, Running, Stopping, Stopped };

    void run();
    void waitUntilWritten(std::unique_lock<std::mutex>& lock, std::uint64_t ticket);
    bool onWorkerThread() const;
    void shutdown();
    static void write(const Entry& entry);
    static void shutdownSharedAtExit();

    std::mutex mutex_;
    std::condition_variable queued_;  // wakes the worker
    std::condition_variable written_; // wakes callers waiting for their message
    std::deque<Entry> queue_;
    std::uint64_t enqueuedCount_ = 0;
    std::uint64_t writtenCount_ = 0;
    std::shared_ptr<const SinkList> sinks_;
    State state_ = State::Idle;
    std::thread worker_;
    std::thread::id workerId_;
    // Serialises direct writes once the worker is gone; recursive so a sink may itself log.
    std::recursive_mutex directWriteMutex_;
};
