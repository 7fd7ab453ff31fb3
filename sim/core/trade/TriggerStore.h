#pragma once
// Conditional orders in the simulator's database: each waits for its trigger price until it fires
// (an ordinary order is placed), fails, expires or is deleted.

#include "core/SimStore.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sim::trade {

// States as the client reads them.
enum TriggerState : uint8_t {
    kTriggerWaiting = 0,
    kTriggerFired = 1,
    kTriggerFailed = 2,
    kTriggerExpired = 3,
    kTriggerDeleted = 4,
};

struct TriggerOrder {
    uint64_t triggerId = 0;
    uint64_t userId = 0;
    bool isSell = false;
    uint8_t orderType = 0;
    bool notBigger = false; // fires at or below the trigger price, else at or above
    uint32_t triggerPrice = 0;
    int64_t expires = 0; // seconds since 1970
    uint8_t state = kTriggerWaiting;
    uint64_t firedOrderId = 0;
    int64_t firedAt = 0;
    QString code;
    uint32_t price = 0;
    uint64_t quantity = 0;
    bool enabled = true;
    uint16_t errorCode = 0;
};

class TriggerStore {
public:
    explicit TriggerStore(SimStore& store) : connection_(store.connectionName()) {}

    bool createSchema();
    // The account's conditional orders other than deleted ones, oldest first.
    std::vector<TriggerOrder> list(uint64_t userId) const;
    // Every waiting one of all accounts.
    std::vector<TriggerOrder> waiting() const;
    std::optional<TriggerOrder> find(uint64_t userId, uint64_t triggerId) const;
    bool insert(TriggerOrder& order);
    bool update(const TriggerOrder& order);

private:
    QString connection_;
};

} // namespace sim::trade
