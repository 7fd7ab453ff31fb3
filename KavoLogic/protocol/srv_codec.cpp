/*
 * Cuts one request out of the client's byte stream and opens its body with this connection's keys.
 * Replies are framed by sealing the body first, then writing the header in front of it.
 */
#include "srv_codec.h"

int srv_codec::decode_request(const uint8_t* in, uint32_t in_len, clt_pack_head& head,
                              std::vector<uint8_t>& body) const {
    // A partial header returns 0 so the caller waits for more bytes; the magic is checked only
    // once all 32 bytes are present.
    if (in_len < kv_head_size) return 0;
    clt_pack_head_read(in, head);
    if (!clt_pack_head_magic_ok(in)) return -1;
    const uint64_t total = uint64_t(kv_head_size) + head.body_len;
    if (total > 0x7fffffff) return -1;
    if (in_len < total) return 0;

    // Sizing to the sealed length is enough, because no framing opens to more bytes than it
    // carried.
    body.resize(head.body_len);
    const int plain = kv_open_request(head.command, keys, login_key, in + kv_head_size, head.body_len,
                                      body.data(), uint32_t(body.size()));
    if (plain < 0) {
        body.clear();
        return -1;
    }
    body.resize(uint32_t(plain));
    // body_len becomes the plaintext length, while the return value still counts the sealed bytes
    // consumed.
    head.body_len = uint32_t(plain);
    return int(total);
}

int srv_codec::encode_reply(uint16_t command, uint32_t serial, const uint8_t* body, uint32_t n,
                            std::vector<uint8_t>& out) const {
    const size_t start = out.size();
    // The MD5 framing adds at most 47 bytes (15 padding plus 32 of trailer and digest); for
    // example, n = 17 seals to 64.
    const uint32_t cap = n + 48; // room for padding, trailer and digest
    out.resize(start + kv_head_size + cap);
    const int len =
        kv_seal_reply(command, kv_keys_for(keys, command), body, n, out.data() + start + kv_head_size, cap);
    if (len < 0) {
        out.resize(start);
        return -1;
    }
    clt_pack_head head;
    head.version = 3;
    head.mode = 1;
    head.serial = serial;
    head.command = command;
    head.body_len = uint32_t(len);
    // The header goes in after sealing, because body_len is the sealed length.
    clt_pack_head_write(head, out.data() + start);
    out.resize(start + kv_head_size + uint32_t(len));
    return int(kv_head_size) + len;
}
