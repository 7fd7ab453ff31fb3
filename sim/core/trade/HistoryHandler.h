#pragma once
// 4021 order history and 4022 trade history: sec, u64 user ID, u64 start, u64 end, u8 month flag,
// u32 page → u8 0, u64 0, u32 next page (0xFFFFFFFF on the last), [4022: u64 turnover of the whole
// query, price × quantity], u8 year count, u16 years, u32 day count, per day u64 time + 4 zero
// bytes, u32 count, order or trade records (BrokerRecords.h). A request cut short gets u8 1, u64 0.
//
// Start and end are the client's local midnights; which days they name:
//   start = end = 0    this Hong Kong month up to today, as a range without the month flag
//   start = end        that day's records; the days of its month that hold records are listed
//   flag 0             the range's days holding records are listed; records of the last of them
//   flag 1             the same days; records of every day of the range
// Deleted orders are left out. Years list every year the account has records of the kind in.

#include <cstdint>
#include <vector>

class SimSession;
struct SimRequest;

namespace sim::trade {

struct HistoryPeriod {
    int64_t firstDay = 0; // the days listed: firstDay..lastDay, Hong Kong day numbers
    int64_t lastDay = -1;
    bool lastDayOnly = false; // records of the last listed day that holds any
    int64_t recordsFrom = 0;  // otherwise records of these days
    int64_t recordsTo = -1;
};

class HistoryHandler {
public:
    static constexpr uint32_t kLastPage = 0xFFFFFFFF;

    static void orders(SimSession& session, const SimRequest& request);
    static void trades(SimSession& session, const SimRequest& request);

    static HistoryPeriod period(uint64_t start, uint64_t end, bool monthFlag, int64_t today);

    // A day on the wire is its noon in Hong Kong, so clients from UTC-4 to UTC+11 see its date.
    static uint64_t wireTime(int64_t day);
    // Distinct calendar years of days in ascending order.
    static std::vector<uint16_t> yearsOf(const std::vector<int64_t>& days);
    // u8 1, u64 0, with a log line.
    static void refuse(SimSession& session, const SimRequest& request, const char* why);
};

} // namespace sim::trade
