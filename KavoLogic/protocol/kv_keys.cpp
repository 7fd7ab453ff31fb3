/*
 * Implements the key set: setters that keep the replaced key, the password digest, key choice by
 * command number, and one process-wide set that the free functions forward to.
 */
#include "kv_keys.h"

#include "kv_md5.h"

#include <cstring>

namespace {
void replace(kv_key& current, kv_key& previous, const uint8_t key[16]) {
    // The old value is saved before the copy; setting the same key twice leaves both slots equal.
    previous = current;
    std::memcpy(current.data(), key, 16);
}
} // namespace

void kv_key_set::set_ses_key(const uint8_t key[16]) {
    replace(ses_key, ses_key_old, key);
}
void kv_key_set::set_mkt_key(const uint8_t key[16]) {
    replace(mkt_key, mkt_key_old, key);
}
void kv_key_set::set_info_key(const uint8_t key[16]) {
    replace(info_key, info_key_old, key);
}
void kv_key_set::set_web_ses_key(const uint8_t key[16]) {
    std::memcpy(web_ses_key.data(), key, 16);
}

void kv_key_set::set_pswd(const char* password, uint8_t len8) {
    kv_md5_ctx ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, password, len8);
    // The digest lands in md5, which kv_keys_for hands out as the login-envelope key.
    MD5Final(md5.data(), &ctx);
}

const kv_key& kv_key_set::key_for_command(uint16_t command) const {
    // The checks run top down. 5000 to 5999 use the info key, 3500 uses the market key, and 4500
    // falls through to the session key.
    if (command >= 5000) return info_key;
    if (command >= 3002 && command <= 4000) return mkt_key;
    return ses_key;
}

const kv_key& kv_key_set::old_key_for_command(uint16_t command) const {
    if (command >= 5000) return info_key_old;
    if (command >= 3002 && command <= 4000) return mkt_key_old;
    return ses_key_old;
}

kv_key_set& kv_client_keys() {
    // The set is built on first use, and its keys stay zero until a setter runs.
    static kv_key_set keys;
    return keys;
}

void set_pswd(const char* password, uint8_t len8) {
    kv_client_keys().set_pswd(password, len8);
}
void set_ses_key(const uint8_t key[16]) {
    kv_client_keys().set_ses_key(key);
}
void set_mkt_key(const uint8_t key[16]) {
    kv_client_keys().set_mkt_key(key);
}
void set_info_key(const uint8_t key[16]) {
    kv_client_keys().set_info_key(key);
}
void set_web_ses_key(const uint8_t key[16]) {
    kv_client_keys().set_web_ses_key(key);
}
const uint8_t* get_web_session_key() {
    return kv_client_keys().web_ses_key.data();
}
