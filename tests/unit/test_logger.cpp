#include "support/ConsoleLogger.h"
#include "support/KLLog.h"
#include "support/Logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <latch>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::uint64_t callerThreadId() {
    return static_cast<std::uint64_t>(gettid());
}

// Records every message it receives, and the thread that delivered it.
class CaptureSink : public LogSink {
public:
    void logMessage(const LogMessage& message) override {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
        writerThreadIds_.push_back(callerThreadId());
    }
    std::vector<LogMessage> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::string> texts() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> texts;
        for (const auto& message : messages_)
            texts.push_back(message.text);
        return texts;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return messages_.size();
    }
    std::uint64_t writerThreadId(std::size_t index) const {
        std::lock_guard lock(mutex_);
        return writerThreadIds_.at(index);
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogMessage> messages_;
    std::vector<std::uint64_t> writerThreadIds_;
};

// Holds the worker inside logMessage on the message "gate" until opened, so a test can pile up a queue
// behind it and look at the state while nothing is being written.
class GateSink : public LogSink {
public:
    void logMessage(const LogMessage& message) override {
        if (message.text != "gate") return;
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void waitUntilHolding() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

// The name the process was started under (argv[0] without its folder), read independently of the logger.
std::string processName() {
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    return argv0.substr(argv0.find_last_of('/') + 1);
}

// The library's own files log through Logger::shared(); these tests listen to it the same way.
class SharedLoggerTest : public testing::Test {
protected:
    void SetUp() override { Logger::shared().addLogger(capture); }
    void TearDown() override { Logger::shared().removeLogger(capture); }

    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
};

} // namespace

TEST_F(SharedLoggerTest, FlagsOutsideTheMaskAreCompiledOutWithoutEvaluatingArguments) {
    int evaluated = 0;
    KLLogInfo("info %d", ++evaluated);
    KLLogDebug("debug %d", ++evaluated);
    KLLogVerbose("verbose %d", ++evaluated);
    Logger::shared().flush();
    EXPECT_EQ(capture->count(), 0u);
    EXPECT_EQ(evaluated, 0);

    const int warnLine = __LINE__ + 1;
    KLLogWarn("warn %d", ++evaluated);
    const int errorLine = __LINE__ + 1;
    KLLogError("error %d", ++evaluated);
    Logger::shared().flush();
    const auto messages = capture->messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(evaluated, 2);

    struct Expected {
        int flag;
        int line;
        const char* text;
    };
    const Expected expected[] = {{LogFlagWarning, warnLine, "warn 1"}, {LogFlagError, errorLine, "error 2"}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(messages[i].flag, expected[i].flag);
        EXPECT_EQ(messages[i].level, 3);
        EXPECT_EQ(messages[i].context, 0);
        EXPECT_EQ(messages[i].file, __FILE__);
        EXPECT_EQ(messages[i].function, "TestBody");
        EXPECT_EQ(messages[i].line, expected[i].line);
        EXPECT_FALSE(messages[i].tag.has_value());
        EXPECT_EQ(messages[i].text, expected[i].text);
    }
}

TEST_F(SharedLoggerTest, WarningIsQueuedWithTheCallersThreadAndTime) {
    auto gate = std::make_shared<GateSink>();
    Logger::shared().addLogger(gate);
    KLLogWarn("gate");
    gate->waitUntilHolding();

    // The worker is stuck on "gate": an asynchronous call must return without anything being written.
    const std::uint64_t caller = callerThreadId();
    const auto called = std::chrono::system_clock::now();
    KLLogWarn("Market Server refuse %i", 5);
    const auto returned = std::chrono::system_clock::now();
    const std::size_t writtenBeforeRelease = capture->count();
    // Make sure a time stamp taken at write time would be later than the call's.
    while (std::chrono::system_clock::now() <= returned)
        std::this_thread::yield();
    gate->open();
    Logger::shared().flush();
    Logger::shared().removeLogger(gate);

    EXPECT_EQ(writtenBeforeRelease, 1u); // just "gate"
    const auto messages = capture->messages();
    ASSERT_EQ(messages.size(), 2u);
    const LogMessage& refusal = messages[1];
    EXPECT_EQ(refusal.text, "Market Server refuse 5");
    EXPECT_EQ(refusal.flag, LogFlagWarning);
    EXPECT_EQ(refusal.threadId, caller);
    EXPECT_NE(capture->writerThreadId(1), caller); // so the id above is not simply the writer's
    EXPECT_GE(refusal.timestamp, called);
    EXPECT_LE(refusal.timestamp, returned);
}

TEST_F(SharedLoggerTest, ErrorWaitsForItsLineAndEverythingQueuedBeforeIt) {
    // A long random mix: each error must find every earlier line, and itself, written when it returns,
    // and the warnings between errors must keep their order.
    std::mt19937 random(20240305);
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        const bool error = random() % 50 == 0;
        expected.push_back((error ? "error " : "warning ") + std::to_string(i));
        if (error) {
            KLLogError("error %d", i);
            ASSERT_EQ(capture->count(), expected.size()) << "after error " << i;
            ASSERT_EQ(capture->messages().back().text, expected.back());
        } else {
            KLLogWarn("warning %d", i);
        }
    }
    Logger::shared().flush();
    EXPECT_EQ(capture->texts(), expected);
}

TEST(Logger, ConcurrentCallersLoseNoLineAndKeepTheirOwnOrder) {
    constexpr int threadCount = 8;
    constexpr int perThread = 400;
    Logger logger;
    auto capture = std::make_shared<CaptureSink>();
    logger.addLogger(capture);

    std::latch start(threadCount);
    std::vector<std::uint64_t> threadIds(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            threadIds[static_cast<std::size_t>(t)] = callerThreadId();
            start.arrive_and_wait();
            for (int i = 0; i < perThread; ++i) {
                logger.log(i % 7 == 0, 3, LogFlagWarning, 0, __FILE__, __func__, __LINE__, nullptr, "%d %d",
                           t, i);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    logger.flush();

    const auto messages = capture->messages();
    ASSERT_EQ(messages.size(), std::size_t{threadCount * perThread});
    std::vector<int> next(threadCount, 0);
    for (const auto& message : messages) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(message.text.c_str(), "%d %d", &t, &i), 2) << message.text;
        ASSERT_TRUE(t >= 0 && t < threadCount) << message.text;
        const auto index = static_cast<std::size_t>(t);
        EXPECT_EQ(i, next[index]) << "thread " << t << " out of order";
        next[index] = i + 1;
        EXPECT_EQ(message.threadId, threadIds[index]);
    }
}

TEST(Logger, SinkReceivesExactlyWhatIsLoggedWhileItIsAttached) {
    Logger logger;
    auto gate = std::make_shared<GateSink>();
    logger.addLogger(gate);
    auto logText = [&](const char* text) {
        logger.log(false, 3, LogFlagWarning, 0, __FILE__, __func__, __LINE__, nullptr, "%s", text);
    };
    logText("gate");
    gate->waitUntilHolding();

    // Everything below is still queued behind "gate" when the sink comes and goes.
    logText("before");
    auto capture = std::make_shared<CaptureSink>();
    logger.addLogger(capture);
    for (int i = 0; i < 200; ++i)
        logText("while attached");
    gate->open();
    logger.removeLogger(capture);
    const std::size_t atRemoval = capture->count();
    logText("after");
    logger.flush();

    EXPECT_EQ(atRemoval, 200u); // removal waited for the messages logged before it
    EXPECT_EQ(capture->texts(), std::vector<std::string>(200, "while attached"));
}

TEST(Logger, SinkMayLogSynchronouslyFromInsideTheWorker) {
    Logger logger;
    auto capture = std::make_shared<CaptureSink>();
    // Waiting for its own line would hang the worker for good.
    class EchoSink : public LogSink {
    public:
        explicit EchoSink(Logger& logger) : logger_(logger) {}
        void logMessage(const LogMessage& message) override {
            if (message.text == "outer")
                logger_.log(true, 1, LogFlagError, 0, __FILE__, __func__, __LINE__, nullptr, "inner");
        }

    private:
        Logger& logger_;
    };
    logger.addLogger(std::make_shared<EchoSink>(logger));
    logger.addLogger(capture);
    logger.log(true, 1, LogFlagError, 0, __FILE__, __func__, __LINE__, nullptr, "outer");
    logger.flush();
    EXPECT_EQ(capture->texts(), (std::vector<std::string>{"outer", "inner"}));
}

TEST(Logger, DestructionWritesWhatIsStillQueued) {
    auto capture = std::make_shared<CaptureSink>();
    {
        Logger logger;
        auto gate = std::make_shared<GateSink>();
        logger.addLogger(gate);
        logger.addLogger(capture);
        logger.log(false, 3, LogFlagWarning, 0, __FILE__, __func__, __LINE__, nullptr, "gate");
        gate->waitUntilHolding();
        for (int i = 0; i < 100; ++i)
            logger.log(false, 3, LogFlagWarning, 0, __FILE__, __func__, __LINE__, nullptr, "%d", i);
        gate->open();
    }
    std::vector<std::string> expected{"gate"};
    for (int i = 0; i < 100; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(capture->texts(), expected);
}

namespace {

// Held shut until the process has begun to exit, so every warning below is still queued at that moment.
std::atomic<bool> exitGateOpen{false};
std::atomic<int> exitLinesWritten{0};

class ExitGateSink : public LogSink {
public:
    void logMessage(const LogMessage&) override {
        while (!exitGateOpen.load())
            std::this_thread::yield();
        ++exitLinesWritten;
    }
};

// Made before the shared logger, so destroyed after its exit handler has run: by then every queued line
// must be out, and a line logged now must be written before the call returns, as nothing is left to queue it.
struct ChecksAfterLoggerShutdown {
    ~ChecksAfterLoggerShutdown() {
        if (exitLinesWritten != 20) _exit(3);
        KLLogWarn("%s", "from a static destructor");
        if (exitLinesWritten != 21) _exit(4);
    }
};

} // namespace

TEST(LoggerAtExit, QueuedWarningsAndLaterLinesAreWritten) {
    // Re-run the test binary for the child: a forked copy of this process would have no log worker.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "] queued " + std::to_string(i) + "\n.*";
    expected += "] from a static destructor\n";
    EXPECT_EXIT(
        {
            static ChecksAfterLoggerShutdown early;
            Logger::shared().addLogger(std::make_shared<ConsoleLogger>(stderr));
            Logger::shared().addLogger(std::make_shared<ExitGateSink>());
            for (int i = 0; i < 20; ++i)
                KLLogWarn("queued %d", i);
            std::atexit([] { exitGateOpen = true; }); // runs before the logger's own exit handler
            std::exit(0);
        },
        testing::ExitedWithCode(0), expected);
}

TEST(ConsoleLogger, FormatLineLayout) {
    struct Case {
        int year, month, day, hour, minute, second, millisecond;
        std::uint64_t threadId;
        const char* text;
        const char* expectedTime;
        const char* expectedThread;
    };
    const Case cases[] = {
        {2024, 3, 5, 7, 8, 9, 42, 0xabc, "Market Server refuse 5", "2024-03-05 07:08:09:042", "abc"},
        {1999, 12, 31, 23, 59, 59, 999, 0xdeadbeef, "100% %s %d kept as is", "1999-12-31 23:59:59:999",
         "deadbeef"},
        {2030, 1, 1, 0, 0, 0, 0, 1, "[decode] 数据错误 cmd=7", "2030-01-01 00:00:00:000", "1"},
        {2024, 6, 15, 12, 30, 1, 7, 0x1f2e3d, "", "2024-06-15 12:30:01:007", "1f2e3d"},
    };
    const std::string prefixTail = " " + processName() + "[" + std::to_string(getpid()) + ":";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedTime);
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        local.tm_isdst = -1;
        LogMessage message;
        message.timestamp = std::chrono::system_clock::from_time_t(std::mktime(&local)) +
                            std::chrono::milliseconds(c.millisecond);
        message.threadId = c.threadId;
        message.text = c.text;
        EXPECT_EQ(ConsoleLogger::formatLine(message),
                  c.expectedTime + prefixTail + c.expectedThread + "] " + c.text + "\n");
    }
}

TEST(ConsoleLogger, WritesOneLinePerMessageWithTheCallersThread) {
    char thread[24];
    std::snprintf(thread, sizeof thread, "%llx", static_cast<unsigned long long>(callerThreadId()));
    const std::string head = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} )" + processName() + R"(\[)" +
                             std::to_string(getpid()) + ":" + thread + R"(\] )";
    const std::string longText(1000, 'x'); // past any fixed buffer a formatter might start with

    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    ASSERT_NE(stream, nullptr);
    std::string afterError;
    std::string afterFlush;
    {
        Logger logger;
        logger.addLogger(std::make_shared<ConsoleLogger>(stream));
        logger.log(false, 3, LogFlagWarning, 0, __FILE__, __func__, __LINE__, nullptr,
                   "Market Server refuse %i", 5);
        logger.log(true, 3, LogFlagError, 0, __FILE__, __func__, __LINE__, nullptr, "%s",
                   "登录quotation服务器失败:100% %s");
        // A memory stream shows its contents only once flushed: the line must be out, not just buffered.
        afterError.assign(buffer, size);
        logger.log(false, 3, LogFlagWarning, 0, __FILE__, __func__, __LINE__, nullptr, "%s|%d",
                   longText.c_str(), 42);
        logger.flush();
        afterFlush.assign(buffer, size);
    }
    std::fclose(stream);
    std::free(buffer);

    const std::regex firstTwo("^" + head + R"(Market Server refuse 5\n)" + head +
                              R"(登录quotation服务器失败:100% %s\n$)");
    EXPECT_TRUE(std::regex_match(afterError, firstTwo)) << afterError;
    ASSERT_EQ(afterFlush.substr(0, afterError.size()), afterError);
    const std::regex last("^" + head + longText + R"(\|42\n$)");
    EXPECT_TRUE(std::regex_match(afterFlush.substr(afterError.size()), last)) << afterFlush;
}

// A file can choose a wider or different mask; the macros follow the mask in force where they expand.
#undef KL_LOG_LEVEL_MASK
#define KL_LOG_LEVEL_MASK (LogFlagInfo | LogFlagVerbose)

TEST_F(SharedLoggerTest, MaskChosenByTheFileDecidesWhatIsKept) {
    int evaluated = 0;
    KLLogError("error %d", ++evaluated);
    KLLogWarn("warn %d", ++evaluated);
    KLLogInfo("info %d", ++evaluated);
    KLLogDebug("debug %d", ++evaluated);
    KLLogVerbose("verbose %d", ++evaluated);
    Logger::shared().flush();

    EXPECT_EQ(evaluated, 2);
    const auto messages = capture->messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "info 1");
    EXPECT_EQ(messages[0].flag, LogFlagInfo);
    EXPECT_EQ(messages[1].text, "verbose 2");
    EXPECT_EQ(messages[1].flag, LogFlagVerbose);
    for (const auto& message : messages)
        EXPECT_EQ(message.level, LogFlagInfo | LogFlagVerbose);
}
