#pragma once
// Each account's watchlist in the simulator's database: stock codes in the order the user keeps
// them, each at most once. An account whose watchlist was ever stored (even emptied since) is
// marked, so that a starting list is given only once.

#include "core/SimStore.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sim::trade {

enum WatchListAction : uint8_t {
    kWatchListAdd = 0,
    kWatchListRemove = 1,
    kWatchListReplace = 2, // the codes are the whole list, in order
};

struct WatchListChange {
    enum Outcome : uint8_t { kApplied, kBadAction, kTooMany, kFailed };

    Outcome outcome = kFailed;
    bool changed = false;
    // Added or removed codes in request order; for a replacement the whole resulting list.
    std::vector<QString> codes;
};

class WatchListStore {
public:
    static constexpr size_t kMaxEntries = 200;

    explicit WatchListStore(SimStore& store) : connection_(store.connectionName()) {}

    bool createSchema();
    std::vector<QString> list(uint64_t userId) const;
    // Gives an account its starting list unless it ever had one; true when that holds afterwards.
    bool seed(uint64_t userId, const std::vector<QString>& codes);
    // Codes are taken as valid; duplicates count once. Nothing changes unless kApplied.
    WatchListChange apply(uint64_t userId, uint8_t action, const std::vector<QString>& codes);

private:
    bool write(uint64_t userId, const std::vector<QString>& codes);

    QString connection_;
};

} // namespace sim::trade
