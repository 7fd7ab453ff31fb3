#pragma once
// The stock list as the client downloads it (3021), built once per server:
//   32 ASCII bytes version; u8 table count; per table u8 key, u8 entry count, entries u32 price,
//   u32 diff; u32 stock count; per stock short text code, u32 0, u32 board lot, u8 spread key,
//   short texts simplified, traditional and English name, an empty short text, u8 keyword count,
//   short-text keywords.
// The version is the hex MD5 of everything after it, so another universe has another version. The
// whole blob travels zlib-compressed, in chunks of at most kChunkSize bytes.

#include "core/market/StockUniverse.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim::market {

class StockListBlob {
public:
    static constexpr uint32_t kChunkSize = 8192;

    explicit StockListBlob(const StockUniverse& universe);

    // Empty when the list could not be compressed (logged).
    bool valid() const { return !compressed_.empty(); }
    const std::string& version() const { return version_; }
    uint32_t plainSize() const { return plainSize_; }
    const std::vector<uint8_t>& compressed() const { return compressed_; }
    uint32_t chunkCount() const;
    // Empty past the last chunk.
    std::span<const uint8_t> chunk(uint32_t index) const;

    // The blob after the version.
    static std::vector<uint8_t> body(const StockUniverse& universe);

private:
    std::string version_;
    uint32_t plainSize_ = 0;
    std::vector<uint8_t> compressed_;
};

} // namespace sim::market
