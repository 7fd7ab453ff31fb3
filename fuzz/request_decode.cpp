// The server codec's request decoding over arbitrary input.
//  first byte even: the rest is a client's byte stream, cut into requests;
//  first byte odd:  the rest is [u16 command][plain body], framed by the client's packet object and
//                   decoded, so bodies past the decryption step are arbitrary too.
#include "fuzz_keys.h"
#include "protocol/kv_packer.h"
#include "protocol/srv_codec.h"

#include <cstdint>
#include <vector>

namespace {

volatile uint8_t sink;

const srv_codec& server() {
    static const srv_codec s = [] {
        srv_codec c;
        c.keys = fuzz_keys();
        // Any login name or identity is known and opens with the fixed keys.
        c.login_key = [](uint16_t command, const uint8_t*, uint32_t, kv_key& key) {
            key = command == 3001 ? fuzz_keys().ses_key : fuzz_keys().md5;
            return true;
        };
        return c;
    }();
    return s;
}

void cut(const uint8_t* data, uint32_t size) {
    uint32_t off = 0;
    clt_pack_head head;
    std::vector<uint8_t> body;
    while (off < size) {
        const int used = server().decode_request(data + off, size - off, head, body);
        if (used <= 0) break;
        uint8_t x = 0;
        for (uint8_t b : body)
            x = uint8_t(x ^ b);
        sink = x;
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
    if (size < 3 || size - 3 > kv_packer_buffer_size) return 0;
    kv_packer p;
    p.init(kv_packer_buffer_size, kv_packer_buffer_size);
    p.send_head.command = uint16_t(data[1] << 8 | data[2]);
    p.writer.write(data + 3, uint32_t(size - 3));
    std::vector<uint8_t> wire(kv_packer_buffer_size);
    const int len = p.enc_end(wire.data(), uint32_t(wire.size()));
    if (len > 0) cut(wire.data(), uint32_t(len));
    return 0;
}
