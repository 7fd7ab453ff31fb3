#pragma once
// Hong Kong time (UTC+8, no daylight saving) and the market states the server pushes (3005, category
// 0, kind 2). Low numbers are the sessions a client's clock names; the two pre-opening sub-phases
// come last:
//   0 closed                      before 09:00, from 16:10, weekends
//   1 pre-opening order input     09:00-09:15
//   2 morning continuous trading  09:30-12:00 (also the one state of an always-open market)
//   3 lunch break                 12:00-13:00
//   4 afternoon continuous        13:00-16:00
//   5 closing auction             16:00-16:10
//   6 pre-opening, no cancelling  09:15-09:20
//   7 pre-opening matching        09:20-09:30 (random matching, then blocking)
// Holidays are not modelled.

#include <cstdint>

namespace sim::market {

enum MarketState : uint8_t {
    kStateClosed = 0,
    kStatePreOpening = 1,
    kStateMorning = 2,
    kStateLunch = 3,
    kStateAfternoon = 4,
    kStateClosingAuction = 5,
    kStatePreOpeningNoCancel = 6,
    kStatePreOpeningMatching = 7,
};

constexpr int64_t kHktOffset = 8 * 3600;

// Days since 1970-01-01 in Hong Kong time, and the UTC second at which such a day begins.
inline int64_t hktDay(int64_t utc) {
    const int64_t local = utc + kHktOffset;
    return local >= 0 ? local / 86400 : (local - 86399) / 86400;
}
inline int64_t hktMidnight(int64_t day) {
    return day * 86400 - kHktOffset;
}
inline bool isWeekday(int64_t day) {
    const int64_t weekday = ((day % 7) + 7 + 3) % 7; // 1970-01-01 was a Thursday; 0 = Monday
    return weekday < 5;
}
// Monday of the day's week.
inline int64_t weekStart(int64_t day) {
    return day - ((day % 7) + 7 + 3) % 7;
}

// The state the timetable gives at a moment.
uint8_t timetableState(int64_t utc);
// Prices move and trades print only in continuous trading.
inline bool isContinuous(uint8_t state) {
    return state == kStateMorning || state == kStateAfternoon;
}
// Whether a minute (its first second, UTC) belongs to the continuous sessions of a weekday.
bool isTradingMinute(int64_t minuteUtc);

} // namespace sim::market
