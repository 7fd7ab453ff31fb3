/*
 * Converts the packed 32-byte header between host order and wire form by byte-swapping its five
 * multi-byte fields through util_hton and util_ntoh; the single bytes, the flag byte and the
 * reserved arrays pass through unchanged.
 */
#include "clt_pack_head.h"

#include "util_endian.h"

#include <cstring>

void clt_pack_head_write(const clt_pack_head& head, uint8_t out[32]) {
    // A copy is swapped, so the caller's header stays in host order.
    clt_pack_head wire = head;
    wire.app_version = util_hton(head.app_version);
    wire.reserved = util_hton(head.reserved);
    wire.serial = util_hton(head.serial);
    wire.command = util_hton(head.command);
    wire.body_len = util_hton(head.body_len);
    std::memcpy(out, &wire, 32);
}

void clt_pack_head_read(const uint8_t in[32], clt_pack_head& head) {
    std::memcpy(&head, in, 32);
    head.app_version = util_ntoh(head.app_version);
    head.reserved = util_ntoh(head.reserved);
    head.serial = util_ntoh(head.serial);
    head.command = util_ntoh(head.command);
    head.body_len = util_ntoh(head.body_len);
}
