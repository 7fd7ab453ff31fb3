/*
 * Turns a UTC second into the timetable's market state from the Hong Kong minute of weekdays.
 */
#include "core/market/MarketClock.h"

namespace sim::market {

uint8_t timetableState(int64_t utc) {
    const int64_t day = hktDay(utc);
    if (!isWeekday(day)) return kStateClosed;
    // The minute of the Hong Kong day, from 0 to 1439.
    const int64_t minute = (utc - hktMidnight(day)) / 60;
    constexpr auto at = [](int h, int m) { return int64_t(h * 60 + m); };
    // The bounds rise in order, so each return covers a half-open range. Example: 09:17 is minute
    // 557, which falls in [555, 560) and gives kStatePreOpeningNoCancel.
    if (minute < at(9, 0)) return kStateClosed;
    if (minute < at(9, 15)) return kStatePreOpening;
    if (minute < at(9, 20)) return kStatePreOpeningNoCancel;
    if (minute < at(9, 30)) return kStatePreOpeningMatching;
    if (minute < at(12, 0)) return kStateMorning;
    if (minute < at(13, 0)) return kStateLunch;
    if (minute < at(16, 0)) return kStateAfternoon;
    if (minute < at(16, 10)) return kStateClosingAuction;
    return kStateClosed;
}

bool isTradingMinute(int64_t minuteUtc) {
    return isContinuous(timetableState(minuteUtc));
}

} // namespace sim::market
