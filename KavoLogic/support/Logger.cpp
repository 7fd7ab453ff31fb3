#include "support/Logger.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string formatText(const char* format, va_list args) {
    if (format == nullptr) return {};
    char buffer[256];
    va_list attempt;
    va_copy(attempt, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, attempt);
    va_end(attempt);
    if (length < 0) return {};
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof buffer) return std::string(buffer, size);
    std::string text(size, '\0');
    std::vsnprintf(text.data(), size + 1, format, args);
    return text;
}

} // namespace

Logger& Logger::shared() {
    // Deliberately leaked: objects destroyed at exit may still log, and they must not find it gone.
    static Logger* const instance = [] {
        auto* logger = new Logger();
        std::atexit(&Logger::shutdownSharedAtExit);
        return logger;
    }();
    return *instance;
}

void Logger::shutdownSharedAtExit() {
    shared().shutdown();
}

Logger::Logger() : sinks_(std::make_shared<const SinkList>()) {}

Logger::~Logger() {
    shutdown();
}

void Logger::addLogger(std::shared_ptr<LogSink> sink) {
    if (!sink) return;
    std::lock_guard lock(mutex_);
    auto sinks = std::make_shared<SinkList>(*sinks_);
    sinks->push_back(std::move(sink));
    sinks_ = std::move(sinks);
}

void Logger::removeLogger(const std::shared_ptr<LogSink>& sink) {
    std::unique_lock lock(mutex_);
    auto sinks = std::make_shared<SinkList>(*sinks_);
    sinks->erase(std::remove(sinks->begin(), sinks->end(), sink), sinks->end());
    sinks_ = std::move(sinks);
    // Messages already queued still carry the old list; wait them out.
    if (!onWorkerThread()) waitUntilWritten(lock, enqueuedCount_);
}

void Logger::removeAllLoggers() {
    std::unique_lock lock(mutex_);
    sinks_ = std::make_shared<const SinkList>();
    if (!onWorkerThread()) waitUntilWritten(lock, enqueuedCount_);
}

void Logger::log(bool synchronous, int levelMask, int flag, int context, const char* file,
                 const char* function, int line, const char* tag, const char* format, ...) {
    // Taken first, so the record reflects the call even if it is written much later.
    const auto timestamp = std::chrono::system_clock::now();
    const auto threadId = static_cast<std::uint64_t>(gettid());

    Entry entry;
    {
        std::lock_guard lock(mutex_);
        entry.sinks = sinks_;
    }
    if (entry.sinks->empty()) return; // nobody listens: skip the formatting too

    LogMessage& message = entry.message;
    message.flag = flag;
    message.level = levelMask;
    message.context = context;
    message.file = file != nullptr ? file : "";
    message.function = function != nullptr ? function : "";
    message.line = line;
    if (tag != nullptr) message.tag = tag;
    message.threadId = threadId;
    message.timestamp = timestamp;
    va_list args;
    va_start(args, format);
    message.text = formatText(format, args);
    va_end(args);

    std::unique_lock lock(mutex_);
    if (state_ == State::Idle) {
        try {
            worker_ = std::thread(&Logger::run, this);
            workerId_ = worker_.get_id();
            state_ = State::Running;
        } catch (const std::system_error&) {
            state_ = State::Stopped; // no thread to be had: write directly from now on
        }
    }
    if (state_ == State::Stopped) {
        lock.unlock();
        std::lock_guard direct(directWriteMutex_);
        write(entry);
        return;
    }
    queue_.push_back(std::move(entry));
    const std::uint64_t ticket = ++enqueuedCount_;
    queued_.notify_one();
    // A sink logging from the worker cannot wait for itself; its message simply follows in order.
    if (synchronous && !onWorkerThread()) waitUntilWritten(lock, ticket);
}

void Logger::flush() {
    std::unique_lock lock(mutex_);
    if (onWorkerThread()) return;
    waitUntilWritten(lock, enqueuedCount_);
}

void Logger::waitUntilWritten(std::unique_lock<std::mutex>& lock, std::uint64_t ticket) {
    written_.wait(lock, [&] { return writtenCount_ >= ticket || state_ == State::Stopped; });
}

bool Logger::onWorkerThread() const {
    return std::this_thread::get_id() == workerId_;
}

void Logger::run() {
    pthread_setname_np(pthread_self(), "kavo-log");
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return !queue_.empty() || state_ == State::Stopping; });
        if (queue_.empty()) {
            state_ = State::Stopped;
            workerId_ = {}; // the id may be reused by a later thread
            written_.notify_all();
            return;
        }
        std::deque<Entry> batch;
        batch.swap(queue_);
        lock.unlock();
        for (const Entry& entry : batch)
            write(entry);
        const std::size_t count = batch.size();
        batch.clear(); // may drop the last reference to a removed sink: not under the lock
        lock.lock();
        writtenCount_ += count;
        written_.notify_all();
    }
}

void Logger::write(const Entry& entry) {
    for (const auto& sink : *entry.sinks) {
        // One failing sink must neither stop the others nor take the worker (and the process) down.
        try {
            sink->logMessage(entry.message);
        } catch (...) {
        }
    }
}

void Logger::shutdown() {
    std::unique_lock lock(mutex_);
    if (state_ == State::Idle) {
        state_ = State::Stopped;
        return;
    }
    if (state_ != State::Running) return;
    state_ = State::Stopping;
    queued_.notify_one();
    const bool fromWorker = onWorkerThread();
    lock.unlock();
    // exit() called from inside a sink: the worker cannot join itself, and the process is ending anyway.
    if (fromWorker) {
        worker_.detach();
    } else {
        worker_.join();
    }
}
