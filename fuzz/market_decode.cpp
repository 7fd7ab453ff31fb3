// The market connection's decoders (login, key update, stock list, prices, status) over arbitrary
// command numbers and bodies.
#include "fuzz_library.h"
#include "market/KLMarketSocket.h"

namespace {
const std::vector<uint16_t> kCommands = {3001, 3003, 3004, 3021, 3021, 3021, 3151, 3152, 3152, 3171};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzlib::initialize(argc, argv);
    fuzzlib::connection<KLMarketSocket>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* market = fuzzlib::connection<KLMarketSocket>();
    fuzzlib::decodeInput(data, size, kCommands, [market](kv_packer* p) { market->decode(p); });
    return 0;
}
