#pragma once
// A seeded past for the demo account, so the history and balance screens have something to show:
// on most weekdays a few orders in board lots of large stocks (most filled, some partly filled and
// cancelled, a few cancelled unfilled), now and then a deposit or withdrawal, and a balance
// snapshot for every weekday. It is built backwards from the account's present books, undoing one
// day at a time, so the present stays exactly as it is and no holding or cash ever goes negative.
// Prices come from the simulation's daily candles, so the history agrees with the charts.

#include <cstdint>

class SimServer;

namespace sim::trade {

struct HistorySeedFigures {
    int snapshots = 0;
    int orders = 0;
    int trades = 0;
    int movements = 0;
};

class HistorySeeder {
public:
    // Seeds the weekdays from `days` days ago to yesterday, unless the account already has balance
    // snapshots (a database seeded before, or one without a seeded past). One transaction; false
    // when it failed (nothing stored).
    static bool seed(SimServer& server, uint64_t userId, int days, uint64_t seed,
                     HistorySeedFigures* figures = nullptr);
};

} // namespace sim::trade
