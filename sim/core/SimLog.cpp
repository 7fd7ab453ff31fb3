#include "core/SimLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {
std::atomic<bool> gEnabled{true};
}

void simLogSetEnabled(bool enabled) {
    gEnabled = enabled;
}

void simLog(const char* format, ...) {
    if (!gEnabled) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // One call per line, so lines from the server thread and the program never interleave.
    std::fprintf(stderr, "%s kavo-sim: %s\n", stamp, text);
}
