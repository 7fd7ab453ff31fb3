#pragma once
// Fixed keys shared by the fuzz targets and the seed writer, so seeds decrypt in the targets.

#include "protocol/kv_keys.h"

inline kv_key_set fuzz_keys() {
    kv_key_set k;
    const char password[] = "fuzz-password";
    k.set_pswd(password, uint8_t(sizeof password - 1));
    for (uint8_t i = 0; i < 16; ++i) {
        k.ses_key_old[i] = uint8_t(0x10 + i);
        k.ses_key[i] = uint8_t(0x20 + i);
        k.mkt_key_old[i] = uint8_t(0x30 + i);
        k.mkt_key[i] = uint8_t(0x40 + i);
        k.info_key_old[i] = uint8_t(0x50 + i);
        k.info_key[i] = uint8_t(0x60 + i);
    }
    return k;
}
