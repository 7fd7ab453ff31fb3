/*
 * Owns the packet buffers and seals or opens bodies through the envelope functions. init sizes the
 * buffers, and writes go to send_buf. enc_end seals send_buf behind a header in the caller's
 * output, and decode opens an incoming body into recv_buf for the reader. A subclass supplies the
 * keys for each command.
 */
#include "clt_crypt_codec.h"

#include "kv_envelope.h"

clt_crypt_codec_base::~clt_crypt_codec_base() {
    delete[] send_buf;
    delete[] recv_buf;
}

namespace {
// A buffer smaller than asked for is replaced: pointing a cursor past its end would let writes and
// decryption run outside it.
void ensure(uint8_t*& buf, uint32_t& allocated, uint32_t wanted) {
    if (buf && allocated >= wanted) return;
    delete[] buf;
    // A size of 0 still gets one byte, so the pointer is non-null; allocated stays 0, so the next
    // non-zero request replaces the buffer.
    buf = new uint8_t[wanted ? wanted : 1];
    allocated = wanted;
}
} // namespace

bool clt_crypt_codec_base::init(uint32_t send, uint32_t recv) {
    ensure(send_buf, send_size, send);
    ensure(recv_buf, recv_size, recv);
    writer.reset(send_buf, send);
    reader.reset(recv_buf, recv);
    return send_buf && recv_buf;
}

int clt_crypt_codec_clt_side::enc_end(uint8_t* out, uint32_t out_size) {
    if (!writer.ok) return -1;
    const uint32_t n = writer.wpos;
    send_head.body_len = n;
    // The sum is checked in 64 bits so it cannot wrap. It compares the plain length, before
    // sealing changes it.
    if (out_size < uint64_t(n) + kv_head_size) return 0;

    const uint16_t command = send_head.command;
    const kv_body_keys keys{get_pswd_md5(), get_session_key(command), get_session_key_old(command)};
    const int body = kv_seal_request(command, keys, send_buf, n, out + kv_head_size, out_size - kv_head_size);
    if (body < 0) return -1;

    // The header that goes out carries the sealed length, while send_head keeps the plain one.
    clt_pack_head head = send_head;
    head.body_len = uint32_t(body);
    clt_pack_head_write(head, out);
    return int(kv_head_size) + body;
}

int clt_crypt_codec_clt_side::decode(const uint8_t* in, uint32_t in_len) {
    if (in_len < kv_head_size) return 0;
    // The header is converted even when its magic is wrong, so the caller can name its command.
    clt_pack_head_read(in, recv_head);
    if (!clt_pack_head_magic_ok(in)) return -1;
    const uint64_t total = uint64_t(kv_head_size) + recv_head.body_len;
    // An oversized total is an error; input that is merely short returns 0 and waits for more
    // bytes.
    if (in_len < total || total > 0x7fffffff) return total > 0x7fffffff ? -1 : 0;

    const uint16_t command = recv_head.command;
    const kv_body_keys keys{get_pswd_md5(), get_session_key(command), get_session_key_old(command)};
    const int plain =
        kv_open_reply(command, keys, in + kv_head_size, recv_head.body_len, recv_buf, recv_size);
    if (plain < 0) return -1;
    // From here on the header reports the opened length, which matches what the reader covers.
    recv_head.body_len = uint32_t(plain);
    reader.reset(recv_buf, uint32_t(plain));
    return int(total);
}
