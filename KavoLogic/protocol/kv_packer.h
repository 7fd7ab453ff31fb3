#pragma once
// The client's packet object: keys come from the process-wide key store.

#include "clt_crypt_codec.h"

class kv_packer : public clt_crypt_codec_clt_side {
protected:
    const uint8_t* get_pswd_md5() override;
    const uint8_t* get_session_key(uint16_t command) override;
    const uint8_t* get_session_key_old(uint16_t command) override;
};

// Buffer sizes of a request packet and the encoding space of one request.
constexpr uint32_t kv_packer_buffer_size = 10240;
