#pragma once
// 3021 stock list: 32-byte version, u32 chunk index (0xFFFFFFFF: version check). Answers:
//   2    the version check named the current version: nothing to download
//   0    a new list: 32-byte version, u32 compressed size, u32 uncompressed size (also for a chunk
//        asked under another version, so a download that straddles a change starts over)
//   1    chunk: u32 next index (0xFFFFFFFF after the last), u32 length, the bytes (StockListBlob)
//   3    no such chunk: the download ends

#include <cstdint>

class SimSession;
struct SimRequest;

namespace sim::market {

class StockListHandler {
public:
    static constexpr uint32_t kVersionCheck = 0xFFFFFFFF;

    static void handle(SimSession& session, const SimRequest& request);
};

} // namespace sim::market
