// The client's read path over arbitrary input.
//  first byte even: the rest is a received byte stream, cut into packets as the service does;
//  first byte odd:  the rest is [u16 command][plain body], framed by the server codec and decoded,
//                   so bodies past the decryption step are arbitrary too.
#include "fuzz_keys.h"
#include "protocol/kv_packer.h"
#include "protocol/srv_codec.h"

#include <cstdint>
#include <vector>

namespace {

volatile uint8_t sink;

void touch(const util_byteios& r) {
    uint8_t x = 0;
    for (uint32_t i = 0; i < r.size; ++i)
        x = uint8_t(x ^ r.data[i]);
    sink = x;
}

void cut(const uint8_t* data, uint32_t size) {
    kv_packer p;
    p.init(0, size);
    uint32_t off = 0;
    while (off < size) {
        const int used = p.decode(data + off, size - off);
        if (used <= 0) break;
        touch(p.reader);
        off += uint32_t(used);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        kv_client_keys() = fuzz_keys();
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 1 << 20) return 0;
    if ((data[0] & 1) == 0) {
        cut(data + 1, uint32_t(size - 1));
        return 0;
    }
    if (size < 3) return 0;
    srv_codec server;
    server.keys = fuzz_keys();
    const auto command = uint16_t(data[1] << 8 | data[2]);
    std::vector<uint8_t> wire;
    if (server.encode_reply(command, 1, data + 3, uint32_t(size - 3), wire) > 0)
        cut(wire.data(), uint32_t(wire.size()));
    return 0;
}
