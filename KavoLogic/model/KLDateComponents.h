#pragma once
// The moment of a history query and, in `hour`, its kind: 0 a day, 1 a calendar month, other
// values a month picked by the user. Passed as std::optional; none asks for no period.

struct KLDateComponents {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
};
