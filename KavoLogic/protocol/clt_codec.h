#pragma once
// A plain codec that frames packets in place in a caller's buffer: the same header, never encrypted.

#include "clt_pack_head.h"
#include "util_byteios.h"

#include <cstdint>

class clt_codec {
public:
    // Zeroes the header after its magic and points the writer at the body space of buffer.
    void enc_start(uint8_t* buffer, uint32_t len);
    // Writes the header (body length = bytes written) in front of the body: total length, or -1 when
    // the writer failed or enc_start was not called.
    int enc_end();
    // Points the reader into buffer at the body of its first packet: bytes consumed, 0 when the
    // packet is not whole, -1 on a bad magic.
    int decode(uint8_t* buffer, uint32_t len);

    clt_pack_head head;
    util_byteios writer;
    util_byteios reader;

private:
    uint8_t* buffer_ = nullptr;
};
