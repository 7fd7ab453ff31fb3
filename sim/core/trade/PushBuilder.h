#pragma once
// Bodies of the notifications the server pushes on command 1005: u8 category, u8 kind, u32 length,
// then a nested body of that length.

#include "core/SimStore.h"

#include <cstdint>
#include <vector>

namespace sim::trade {

class PushBuilder {
public:
    static constexpr uint16_t kCommand = 1005;

    static std::vector<uint8_t> push(uint8_t category, uint8_t kind, const std::vector<uint8_t>& nested);

    static std::vector<uint8_t> forcedLogout();                                    // 0,0: logged in elsewhere
    static std::vector<uint8_t> marketState(uint8_t state);                        // 0,2
    static std::vector<uint8_t> passwordChanged();                                 // 0,4
    static std::vector<uint8_t> tradingPasswordSet(uint8_t value);                 // 0,5
    static std::vector<uint8_t> userState(uint8_t state);                          // 0,6
    static std::vector<uint8_t> tipsCount(const std::vector<SimTipCount>& counts); // 1,0
};

} // namespace sim::trade
