#pragma once
// The account's balance over time: one snapshot per Hong Kong day (closing cash and the value of
// the holdings, with the holdings themselves) and the cash paid in or taken out. Money is in
// thousandths of a dollar; the statements round it to whole dollars on the wire.

#include "core/SimStore.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sim::trade {

struct BalanceDay {
    int64_t day = 0; // Hong Kong day number
    int64_t cash = 0;
    int64_t positionValue = 0;
    bool modified = false; // the day had trades or cash movements
};

struct BalanceHolding {
    QString code;
    int64_t quantity = 0;
    int64_t value = 0;
};

struct CashMovement {
    uint64_t movementId = 0;
    int64_t day = 0;
    int64_t created = 0;   // seconds since 1970
    uint8_t direction = 0; // 0 paid in, 1 taken out
    int64_t amount = 0;
};

struct BalanceSnapshot {
    BalanceDay balance;
    std::vector<BalanceHolding> holdings;
};

class BalanceStore {
public:
    static constexpr uint8_t kCashIn = 0;
    static constexpr uint8_t kCashOut = 1;

    explicit BalanceStore(SimStore& store) : connection_(store.connectionName()) {}

    bool createSchema();

    bool hasSnapshots(uint64_t userId) const;
    // Replaces the days' snapshots and their holdings.
    bool saveDays(uint64_t userId, const std::vector<BalanceSnapshot>& snapshots);
    // Snapshots of the days first..last, in day order.
    std::vector<BalanceDay> days(uint64_t userId, int64_t firstDay, int64_t lastDay) const;
    // The snapshot of the day, or of the last earlier day that has one.
    std::optional<BalanceDay> dayAtOrBefore(uint64_t userId, int64_t day) const;
    std::vector<BalanceHolding> holdings(uint64_t userId, int64_t day) const;

    // Stores a movement and sets its ID.
    bool addMovement(uint64_t userId, CashMovement& movement);
    std::vector<CashMovement> movements(uint64_t userId, int64_t day) const;

private:
    QString connection_;
};

} // namespace sim::trade
