/*
 * Turns each log message into one text line and writes it to a stream the logger does not own:
 * formatLine builds the line from local time with milliseconds, the short program name, the
 * process id and the hex thread id, and logMessage writes and flushes it.
 */
#include "support/ConsoleLogger.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

std::shared_ptr<ConsoleLogger> ConsoleLogger::sharedInstance() {
    // The shared_ptr itself lives on the heap and is never deleted, so no static destructor runs
    // on it at exit.
    static auto* const instance = new std::shared_ptr<ConsoleLogger>(std::make_shared<ConsoleLogger>(stderr));
    return *instance;
}

ConsoleLogger::ConsoleLogger(std::FILE* stream) : stream_(stream) {}

void ConsoleLogger::logMessage(const LogMessage& message) {
    const std::string line = formatLine(message);
    // One fwrite per line: stdio locks the stream per call, so lines never interleave mid-way.
    std::fwrite(line.data(), 1, line.size(), stream_);
    // Flushing per line puts each message out at once even when the stream is buffered.
    std::fflush(stream_);
}

std::string ConsoleLogger::formatLine(const LogMessage& message) {
    const auto sinceEpoch = message.timestamp.time_since_epoch();
    // floor, not truncation, keeps the millisecond part within 0 to 999 for times before the
    // epoch: −1.5 s gives −2 s and 500 ms.
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto millisecond =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - wholeSeconds).count();
    const auto epochSeconds = static_cast<std::time_t>(wholeSeconds.count());
    std::tm local{};
    localtime_r(&epochSeconds, &local);

    char timeText[96]; // room for any int the fields could hold
    std::snprintf(timeText, sizeof timeText, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld:%03d",
                  static_cast<long>(local.tm_year) + 1900, static_cast<long>(local.tm_mon) + 1,
                  static_cast<long>(local.tm_mday), static_cast<long>(local.tm_hour),
                  static_cast<long>(local.tm_min), static_cast<long>(local.tm_sec),
                  static_cast<int>(millisecond));
    char threadText[24];
    // A thread id of 23583 prints as "5c1f".
    std::snprintf(threadText, sizeof threadText, "%llx", static_cast<unsigned long long>(message.threadId));

    std::string line = timeText;
    line += ' ';
    line += program_invocation_short_name;
    line += '[';
    line += std::to_string(getpid());
    line += ':';
    line += threadText;
    line += "] ";
    line += message.text;
    line += '\n';
    return line;
}
