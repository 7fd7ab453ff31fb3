#pragma once
// The account's balance over time. Money goes out in whole dollars (rounded), times are the noon of
// the Hong Kong day. Today's snapshot is taken from the live books and prices at every request.
//   4041 summary: sec, u64 user ID, u64 from, u64 to → u8 0, u64 0, u8 year count, u16 years (every
//        year with snapshots), u32 count, per day u64 time, i64 cash + holdings
//   4042 month: sec, u64 user ID, u64 time → u8 0, u64 0, u8 count, per day of that month u64 time,
//        i64 holdings, i64 cash, u8 1 when the day had trades or cash movements
//   4043 day: sec, u64 user ID, u64 time → u8 0, u64 0, u64 time, i64 cash, u32 count, holdings
//        (str8 code, str8 name, u64 quantity, i64 value), u32 count, cash movements (u64 0, u8 0 in
//        or 1 out, i64 amount), u32 count, trades (u64 0, u8 0 buy or 1 sell, str8 code, str8 name,
//        u64 quantity). A day without a snapshot shows the last earlier one without movements or
//        trades; before the first, u8 1, u64 0 (as for a request cut short).

#include <cstdint>

class SimServer;
class SimSession;
struct SimRequest;

namespace sim::trade {

class BalanceHandler {
public:
    static void summary(SimSession& session, const SimRequest& request);
    static void month(SimSession& session, const SimRequest& request);
    static void day(SimSession& session, const SimRequest& request);

    // Stores today's snapshot of the account from its books and the market's prices.
    static bool saveToday(SimServer& server, uint64_t userId);
    // Thousandths to whole dollars, halves away from zero.
    static int64_t wholeDollars(int64_t thousandths);
};

} // namespace sim::trade
