#pragma once
// How a packet body travels, by command and direction.
//
// Requests:
//   1001, 5011 (logins)  [u8 k][k bytes name][u32 cipher length][rest sealed with the password digest]
//   3001 (market login)  [16 bytes ids][u32 cipher length][rest sealed with the session key]
// Replies:
//   1001, 5011           [u8 result][rest]: rest sealed with the password digest when result is 0,
//                        in clear otherwise
// Both directions, every other command: an empty body stays empty; commands below 3002, 3004 and
// 4001 to 5999 are sealed whole with the command's key; the rest travel in clear.
// "Sealed" is the AES-CBC-MD5 framing of kv_aes.h.
//
// Every function returns the output length, or -1 when the body cannot be framed or opened, and
// never touches memory outside the given buffers.

#include "kv_keys.h"

#include <cstdint>
#include <functional>

// Keys resolved for one command.
struct kv_body_keys {
    const uint8_t* login = nullptr;    // password digest (login envelopes)
    const uint8_t* current = nullptr;  // the command's key
    const uint8_t* previous = nullptr; // the key it replaced, tried when the current one fails
};

inline bool kv_is_text_login(uint16_t command) {
    return command == 1001 || command == 5011;
}
inline bool kv_is_id_login(uint16_t command) {
    return command == 3001;
}
inline bool kv_is_sealed(uint16_t command) {
    return command < 3002 || command == 3004 || (command >= 4001 && command <= 5999);
}

inline kv_body_keys kv_keys_for(const kv_key_set& keys, uint16_t command) {
    return {keys.md5.data(), keys.key_for_command(command).data(), keys.old_key_for_command(command).data()};
}

// Finds the key that opens a login envelope from its clear part (the login name of 1001/5011, the
// 16 identity bytes of 3001). Returns false when the peer is unknown.
using kv_login_key_fn =
    std::function<bool(uint16_t command, const uint8_t* clear, uint32_t clear_len, kv_key& key)>;

int kv_seal_request(uint16_t command, const kv_body_keys& keys, const uint8_t* body, uint32_t n, uint8_t* out,
                    uint32_t out_cap);
// Restores the body exactly as the client built it (the cipher-length word back to zero).
int kv_open_request(uint16_t command, const kv_key_set& keys, const kv_login_key_fn& login_key,
                    const uint8_t* body, uint32_t n, uint8_t* out, uint32_t out_cap);

int kv_seal_reply(uint16_t command, const kv_body_keys& keys, const uint8_t* body, uint32_t n, uint8_t* out,
                  uint32_t out_cap);
int kv_open_reply(uint16_t command, const kv_body_keys& keys, const uint8_t* body, uint32_t n, uint8_t* out,
                  uint32_t out_cap);
