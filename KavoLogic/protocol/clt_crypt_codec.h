#pragma once
// The packet object: a send buffer with its header and writer, a receive buffer with its header and
// reader. One lives for one request (built, encoded, sent) or for one batch of received bytes.

#include "clt_pack_head.h"
#include "util_byteios.h"

#include <cstdint>

class clt_crypt_codec_base {
public:
    clt_crypt_codec_base() = default;
    virtual ~clt_crypt_codec_base();
    clt_crypt_codec_base(const clt_crypt_codec_base&) = delete;
    clt_crypt_codec_base& operator=(const clt_crypt_codec_base&) = delete;

    // Allocates a buffer that is missing (or smaller than asked for) and points the writer and the
    // reader at them. True when both buffers exist.
    bool init(uint32_t send_size, uint32_t recv_size);

    uint8_t* send_buf = nullptr;
    uint32_t send_size = 0; // allocated bytes
    clt_pack_head send_head;
    util_byteios writer;

    uint8_t* recv_buf = nullptr;
    uint32_t recv_size = 0; // allocated bytes
    clt_pack_head recv_head;
    util_byteios reader;
};

class clt_crypt_codec_clt_side : public clt_crypt_codec_base {
public:
    // Header and body into out. Total length; 0 when out is too small for header and body as
    // written; -1 when the writer failed or the body cannot be framed.
    int enc_end(uint8_t* out, uint32_t out_size);
    // One packet at the start of in. Bytes consumed, the receive header converted and the reader
    // reset over the plain body; 0 when the packet is not whole yet; -1 on a bad magic or a body that
    // neither the current nor the previous key opens.
    int decode(const uint8_t* in, uint32_t in_len);

protected:
    virtual const uint8_t* get_pswd_md5() = 0;
    virtual const uint8_t* get_session_key(uint16_t command) = 0;
    virtual const uint8_t* get_session_key_old(uint16_t command) = 0;
};
