/*
 * Frames packets in the caller's buffer. enc_start writes the magic and clears the header space,
 * the writer fills the body, and enc_end writes the header with the body length. decode checks a
 * received header and points the reader at the body in place.
 */
#include "clt_codec.h"

#include <cstring>

void clt_codec::enc_start(uint8_t* buffer, uint32_t len) {
    head = clt_pack_head{};
    if (!buffer || len < kv_head_size) {
        buffer_ = nullptr;
        writer.reset(nullptr, 0);
        writer.ok = false;
        return;
    }
    buffer_ = buffer;
    buffer[0] = 'K';
    buffer[1] = 'V';
    std::memset(buffer + 2, 0, kv_head_size - 2);
    writer.reset(buffer + kv_head_size, len - kv_head_size);
}

int clt_codec::enc_end() {
    if (!buffer_ || !writer.ok) return -1;
    head.body_len = writer.wpos;
    clt_pack_head_write(head, buffer_);
    return int(kv_head_size + writer.wpos);
}

int clt_codec::decode(uint8_t* buffer, uint32_t len) {
    if (!buffer || len < kv_head_size) return 0;
    clt_pack_head_read(buffer, head);
    if (!clt_pack_head_magic_ok(buffer)) return -1;
    const uint64_t total = uint64_t(kv_head_size) + head.body_len;
    // The cap keeps the total representable in the int return value.
    if (total > 0x7fffffff) return -1;
    if (len < total) return 0;
    reader.reset(buffer + kv_head_size, head.body_len);
    return int(total);
}
