/*
 * Frames packet bodies by command. Login commands carry a clear prefix, then a length word, then
 * an AES-CBC-MD5 body; sealed commands are encrypted whole; the rest are copied. Sealing and
 * opening use the same command tests, so kv_seal_request pairs with kv_open_request and
 * kv_seal_reply with kv_open_reply. Every key is 128 bits. kv_open_request gets the login key from
 * the login_key callback, which reads the clear prefix.
 */
#include "kv_envelope.h"

#include "kv_aes.h"
#include "util_endian.h"

#include <cstring>

namespace {

// Serves clear commands; it returns -1 rather than truncating when out is too small.
int copy_clear(const uint8_t* body, uint32_t n, uint8_t* out, uint32_t out_cap) {
    if (n > out_cap) return -1;
    if (n) std::memcpy(out, body, n);
    return static_cast<int>(n);
}

// The whole body under the command's key; the previous key is the fallback for opening.
int seal_whole(const kv_body_keys& keys, const uint8_t* body, uint32_t n, uint8_t* out, uint32_t out_cap) {
    // An empty body stays empty instead of gaining framing, because aes_encrypt_cbc_md5 rejects n
    // == 0.
    if (n == 0) return 0;
    return aes_encrypt_cbc_md5(keys.current, 128, body, n, out, out_cap);
}

int open_whole(const kv_body_keys& keys, const uint8_t* body, uint32_t n, uint8_t* out, uint32_t out_cap) {
    if (n == 0) return 0;
    int len = aes_decrypt_cbc_md5(keys.current, 128, body, n, out, out_cap);
    // If the current key fails on a digest or padding mismatch, the previous key is tried, so
    // bodies sealed before a key change still open.
    if (len < 0 && keys.previous) len = aes_decrypt_cbc_md5(keys.previous, 128, body, n, out, out_cap);
    return len;
}

// [prefix][u32 cipher length][sealed rest] from [prefix][4 reserved bytes][rest].
int seal_prefixed(uint32_t prefix, const uint8_t* key, const uint8_t* body, uint32_t n, uint8_t* out,
                  uint32_t out_cap) {
    const uint64_t head = uint64_t(prefix) + 4;
    // At least one byte must follow the length word, because the AES framing rejects empty input;
    // for example, prefix 16 needs n >= 21.
    if (n < head + 1 || out_cap < head) return -1;
    std::memcpy(out, body, prefix);
    const int cipher =
        aes_encrypt_cbc_md5(key, 128, body + head, n - uint32_t(head), out + head, out_cap - uint32_t(head));
    if (cipher < 0) return -1;
    // The length word is written only after encryption, over the reserved bytes the caller left.
    util_put_be<uint32_t>(out + prefix, uint32_t(cipher));
    return int(head) + cipher;
}

} // namespace

int kv_seal_request(uint16_t command, const kv_body_keys& keys, const uint8_t* body, uint32_t n, uint8_t* out,
                    uint32_t out_cap) {
    if (kv_is_text_login(command)) {
        if (n == 0) return -1;
        // The prefix is the length byte plus the name; a first byte of 5 gives a prefix of 6 and a
        // head of 10.
        return seal_prefixed(1u + body[0], keys.login, body, n, out, out_cap);
    }
    if (kv_is_id_login(command)) return seal_prefixed(16, keys.current, body, n, out, out_cap);
    if (kv_is_sealed(command)) return seal_whole(keys, body, n, out, out_cap);
    return copy_clear(body, n, out, out_cap);
}

int kv_open_request(uint16_t command, const kv_key_set& keys, const kv_login_key_fn& login_key,
                    const uint8_t* body, uint32_t n, uint8_t* out, uint32_t out_cap) {
    if (kv_is_text_login(command) || kv_is_id_login(command)) {
        // A non-empty body is required before body[0] is read as the name length.
        if (n == 0) return -1;
        const uint32_t prefix = kv_is_text_login(command) ? 1u + body[0] : 16u;
        const uint64_t head = uint64_t(prefix) + 4;
        // A too-long name length is caught here, because n must cover the whole prefix and the
        // length word.
        if (n < head || out_cap < head) return -1;
        const uint32_t cipher = util_get_be<uint32_t>(body + prefix);
        // The length word must account for every byte after it, so trailing or missing bytes fail.
        if (cipher != n - head) return -1;
        kv_key key{};
        const uint8_t* clear = kv_is_text_login(command) ? body + 1 : body;
        if (!login_key || !login_key(command, clear, kv_is_text_login(command) ? body[0] : 16u, key))
            return -1;
        // The clear prefix is copied and the length word zeroed, so the output matches the
        // client's body before sealing.
        std::memcpy(out, body, prefix);
        std::memset(out + prefix, 0, 4);
        const int plain =
            aes_decrypt_cbc_md5(key.data(), 128, body + head, cipher, out + head, out_cap - uint32_t(head));
        return plain < 0 ? -1 : int(head) + plain;
    }
    if (kv_is_sealed(command)) return open_whole(kv_keys_for(keys, command), body, n, out, out_cap);
    return copy_clear(body, n, out, out_cap);
}

int kv_seal_reply(uint16_t command, const kv_body_keys& keys, const uint8_t* body, uint32_t n, uint8_t* out,
                  uint32_t out_cap) {
    if (kv_is_text_login(command) && n > 0) {
        // A nonzero result byte means the rest travels in clear, so the whole body is copied.
        if (body[0] != 0) return copy_clear(body, n, out, out_cap);
        if (out_cap < 1) return -1;
        out[0] = 0;
        // The result byte stays outside the cipher; the sealed part covers only the bytes after
        // it.
        const int cipher = aes_encrypt_cbc_md5(keys.login, 128, body + 1, n - 1, out + 1, out_cap - 1);
        return cipher < 0 ? -1 : cipher + 1;
    }
    if (kv_is_sealed(command)) return seal_whole(keys, body, n, out, out_cap);
    return copy_clear(body, n, out, out_cap);
}

int kv_open_reply(uint16_t command, const kv_body_keys& keys, const uint8_t* body, uint32_t n, uint8_t* out,
                  uint32_t out_cap) {
    if (kv_is_text_login(command) && n > 0) {
        if (body[0] != 0) return copy_clear(body, n, out, out_cap);
        if (out_cap < 1) return -1;
        out[0] = 0;
        const int plain = aes_decrypt_cbc_md5(keys.login, 128, body + 1, n - 1, out + 1, out_cap - 1);
        return plain < 0 ? -1 : plain + 1;
    }
    if (kv_is_sealed(command)) return open_whole(keys, body, n, out, out_cap);
    return copy_clear(body, n, out, out_cap);
}
