#pragma once
// What the account statistics charts draw when the account has no statements yet: a made-up walk
// of daily figures, so the charts show their shape. Same keys as the replies ("Records", "Max").

#include <QRandomGenerator>
#include <QVariantMap>

#include <cstdint>

// 112 daily {"Time", "Value"} points ending the day before `now` (seconds since 1970), starting at
// 124,000 and moving by -9,000 to +10,999 a day; "Max" the largest value.
QVariantMap kvBalanceYearPlaceholder(uint64_t now, QRandomGenerator& random);

// 27 daily {"Time", "Position", "Cash"} points from the 1st to the 27th of the month (local time),
// position from 124,000 moving by -9,000 to +10,999 a day, cash from 24,000 by -800 to +1,199;
// "Max" the largest position + cash.
QVariantMap kvBalanceMonthPlaceholder(int year, int month, QRandomGenerator& random);
