#pragma once

#include "support/Logger.h"

#include <cstdio>
#include <memory>
#include <string>

// Writes each message as one line to a stream, standard error for the shared instance:
// "2024-03-05 07:08:09:042 KavoTrader[1234:5c1f] text".
class ConsoleLogger : public LogSink {
public:
    // Never destroyed, like Logger::shared(), so it can still write while the process exits.
    static std::shared_ptr<ConsoleLogger> sharedInstance();

    // The stream is not owned and must outlive the logger.
    explicit ConsoleLogger(std::FILE* stream = stderr);

    void logMessage(const LogMessage& message) override;

    // The complete line for a message, line feed included.
    static std::string formatLine(const LogMessage& message);

private:
    std::FILE* stream_;
};
