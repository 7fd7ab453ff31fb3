// The service's decoder of pushed notices (1005, 2005, 3005) over arbitrary bodies.
#include "fuzz_library.h"

namespace {
// pickCommand picks one of these three unless the selector's top bit is set, in which case any
// command number passes through.
const std::vector<uint16_t> kCommands = {1005, 2005, 3005};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzlib::initialize(argc, argv);
    return 0;
}

// Every input reaches the service's push decoder on the service queue, after the shared state has
// been reset.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KLTradeService* service = KLTradeService::tradeService();
    fuzzlib::decodeInput(data, size, kCommands,
                         [service](kv_packer* p) { service->pushNotificationDecode(p); });
    return 0;
}
