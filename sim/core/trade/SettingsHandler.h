#pragma once
// The account's numbered settings (u16 key → u32 value):
//   1101 upload:   sec, u64 user ID, u16 count, count × (u16 key, u16 4, u32 value) → u8 0, u64 0;
//                  the changed pairs are pushed (1103) to the account's other sessions
//   1102 download: sec, u64 user ID, u16 n, n × u16 key → u8 0, settings list of the stored keys asked
//   1103 push:     settings list
// Settings list: u64 0, u16 count, count × (u16 key, u16 4, u32 value).

#include "core/SimStore.h"

#include <cstdint>
#include <vector>

class SimSession;
struct SimRequest;

namespace sim::trade {

class SettingsHandler {
public:
    static constexpr uint16_t kPushCommand = 1103;

    static void upload(SimSession& session, const SimRequest& request);
    static void download(SimSession& session, const SimRequest& request);

    static std::vector<uint8_t> settingsList(const std::vector<SimSetting>& settings);
};

} // namespace sim::trade
