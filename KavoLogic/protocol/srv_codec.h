#pragma once
// The server's side of the packet codec, for one client connection: cuts requests out of the
// client's byte stream and opens them, and frames replies and pushes that the client's kv_packer
// decodes. Keys are this client's own, not the process-wide store.

#include "clt_pack_head.h"
#include "kv_envelope.h"
#include "kv_keys.h"

#include <cstdint>
#include <vector>

class srv_codec {
public:
    kv_key_set keys;
    // Finds the key of a login envelope from its clear part (see kv_login_key_fn).
    kv_login_key_fn login_key;

    // One request at the start of in: bytes consumed with head and body (plain, exactly as the
    // client built it) filled; 0 when it is not whole yet; -1 on a bad magic or a body that cannot
    // be opened.
    int decode_request(const uint8_t* in, uint32_t in_len, clt_pack_head& head,
                       std::vector<uint8_t>& body) const;

    // Appends one framed reply (or push) to out: its length, or -1 when the body cannot be framed
    // (out is then unchanged). The serial number lets the client match the reply to its request.
    int encode_reply(uint16_t command, uint32_t serial, const uint8_t* body, uint32_t n,
                     std::vector<uint8_t>& out) const;
};
