#pragma once
// The 32-byte packet header shared by the trade, market and quotation connections.

#include <cstdint>

#pragma pack(push, 1)
struct clt_pack_flag {
    uint8_t flag1 : 1;
    uint8_t flag7 : 7;
};

struct clt_pack_head {
    uint8_t magic[2] = {'K', 'V'};
    uint8_t version = 0;
    uint8_t mode = 0;
    uint16_t app_version = 0;
    uint8_t language = 0; // 0 simplified Chinese, 1 traditional Chinese, 2 English
    uint32_t reserved = 0;
    clt_pack_flag flags{0, 0};
    uint32_t serial = 0;
    uint16_t command = 0;
    uint32_t body_len = 0;
    uint8_t reserved2[10] = {};
};
#pragma pack(pop)

static_assert(sizeof(clt_pack_head) == 32);

constexpr uint32_t kv_head_size = 32;

// Header fields in host order to and from their wire form (big-endian multi-byte fields).
void clt_pack_head_write(const clt_pack_head& head, uint8_t out[32]);
void clt_pack_head_read(const uint8_t in[32], clt_pack_head& head);
inline bool clt_pack_head_magic_ok(const uint8_t* in) {
    return in[0] == 'K' && in[1] == 'V';
}
