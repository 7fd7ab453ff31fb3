#pragma once

// Logging macros for the library's source files. Each file logs at its own level mask, error and
// warning unless it defines KL_LOG_LEVEL_MASK before including this header. A call whose flag is
// outside the mask is discarded at compile time: its arguments are still type-checked against the
// format, but never evaluated. Errors are written before the call returns; the rest is queued.
//
// Object arguments are passed as "%s" with a UTF-8 const char*.

#include "support/Logger.h"

#ifndef KL_LOG_LEVEL_MASK
#define KL_LOG_LEVEL_MASK 3
#endif

#define KL_LOG_MAYBE(synchronous, flag, format, ...)                                                         \
    do {                                                                                                     \
        if constexpr ((KL_LOG_LEVEL_MASK & (flag)) != 0)                                                     \
            ::Logger::shared().log(synchronous, KL_LOG_LEVEL_MASK, flag, 0, __FILE__, __func__, __LINE__,    \
                                   nullptr, format __VA_OPT__(, ) __VA_ARGS__);                              \
    } while (0)

#define KLLogError(format, ...) KL_LOG_MAYBE(true, LogFlagError, format __VA_OPT__(, ) __VA_ARGS__)
#define KLLogWarn(format, ...) KL_LOG_MAYBE(false, LogFlagWarning, format __VA_OPT__(, ) __VA_ARGS__)
#define KLLogInfo(format, ...) KL_LOG_MAYBE(false, LogFlagInfo, format __VA_OPT__(, ) __VA_ARGS__)
#define KLLogDebug(format, ...) KL_LOG_MAYBE(false, LogFlagDebug, format __VA_OPT__(, ) __VA_ARGS__)
#define KLLogVerbose(format, ...) KL_LOG_MAYBE(false, LogFlagVerbose, format __VA_OPT__(, ) __VA_ARGS__)
