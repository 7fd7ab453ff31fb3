// The trade connection's reply and push decoders over arbitrary command numbers and bodies.
#include "fuzz_library.h"
#include "trade/KLTradeSocket.h"

namespace {
// The commands the trade connection decodes.
const std::vector<uint16_t> kCommands = {1001, 1003, 1004, 1021, 1022, 1101, 1102, 1103, 1151,
                                         1152, 2006, 2011, 2021, 2022, 2101, 2102, 2201, 2202,
                                         2211, 2241, 2212, 2242, 2213, 2243, 2221, 2231, 2232,
                                         2251, 4021, 4022, 4041, 4042, 4043, 4301, 4302, 4303};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzlib::initialize(argc, argv);
    fuzzlib::connection<KLTradeSocket>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* trade = fuzzlib::connection<KLTradeSocket>();
    fuzzlib::decodeInput(data, size, kCommands, [trade](kv_packer* p) { trade->decode(p); });
    return 0;
}
