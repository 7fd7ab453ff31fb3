// The quotation connection's decoders (login, key update, charts, candles, chart pushes) over
// arbitrary command numbers and bodies.
#include "fuzz_library.h"
#include "market/KLQuotationSocket.h"

namespace {
const std::vector<uint16_t> kCommands = {5003, 5004, 5011, 6138, 6139, 6201, 6202};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzlib::initialize(argc, argv);
    fuzzlib::connection<KLQuotationSocket>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* info = fuzzlib::connection<KLQuotationSocket>();
    fuzzlib::decodeInput(data, size, kCommands, [info](kv_packer* p) { info->decode(p); });
    return 0;
}
