#pragma once
// The broker's error-message table, which a trade login downloads when the client holds another
// version: u32 version; u16 count; per entry u16 code and three short texts (simplified Chinese,
// traditional Chinese, English); sent zlib-compressed.

#include <cstdint>
#include <vector>

namespace sim::trade {

struct ErrorEntry {
    uint16_t code;
    const char* zh;
    const char* hk;
    const char* en;
};

// Codes the server itself answers with.
enum ErrorCode : uint8_t {
    kErrorWrongPassword = 1,
    kErrorOldPasswordWrong = 7,
    kErrorNewPasswordSame = 8,
    kErrorTradingPasswordWrong = 12,
    // Order refusals. 102 stays unused: the client shows nothing for it.
    kErrorNoSharesToSell = 103,
    kErrorPriceOutOfRange = 104,
    kErrorOddLot = 105,
    kErrorNoSuchOrder = 106,
    kErrorNoBuyingPower = 110,
    kErrorTradingPasswordNeeded = 111,
    kErrorUnknownStock = 112,
    kErrorPriceNotOnTick = 113,
    kErrorBadOrder = 114,
    kErrorOrderNotChangeable = 115,
};

class ErrorTable {
public:
    static const std::vector<ErrorEntry>& entries();
    static const ErrorEntry* find(uint16_t code);
    // The text in a header language (0 simplified Chinese, 1 traditional Chinese, 2 English).
    static const char* text(uint16_t code, uint8_t language);

    // The table as the client reads it after decompression.
    static std::vector<uint8_t> plain(uint32_t version);
    // zlib stream of plain(version); *plainSize gets the uncompressed length. Empty on failure.
    static std::vector<uint8_t> compressed(uint32_t version, uint32_t* plainSize);
};

} // namespace sim::trade
