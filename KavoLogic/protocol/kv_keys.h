#pragma once
// Keys of the packet encryption and the rule that picks one for each command.

#include <array>
#include <cstdint>

using kv_key = std::array<uint8_t, 16>;

// One set of keys. The client keeps one process-wide set (below); the simulator keeps one per client.
struct kv_key_set {
    kv_key md5{};         // digest of the login password: opens the login envelopes
    kv_key ses_key{};     // trade session key
    kv_key ses_key_old{}; // the session key a key update replaced
    kv_key mkt_key{};     // market key
    kv_key mkt_key_old{};
    kv_key info_key{}; // quotation key
    kv_key info_key_old{};
    kv_key web_ses_key{}; // web link tokens

    // Keys with a previous slot keep the value they replace, so replies still in flight under the
    // old key decode after a key update.
    void set_ses_key(const uint8_t key[16]);
    void set_mkt_key(const uint8_t key[16]);
    void set_info_key(const uint8_t key[16]);
    void set_web_ses_key(const uint8_t key[16]);
    // MD5 of the password bytes; only the low 8 bits of the length count.
    void set_pswd(const char* password, uint8_t len8);

    // 5000 and above: info key; 3002 to 4000: market key; anything else: session key.
    const kv_key& key_for_command(uint16_t command) const;
    const kv_key& old_key_for_command(uint16_t command) const;
};

// The process-wide key store of the client. All zero at start; replaced, never cleared.
kv_key_set& kv_client_keys();

void set_pswd(const char* password, uint8_t len8);
void set_ses_key(const uint8_t key[16]);
void set_mkt_key(const uint8_t key[16]);
void set_info_key(const uint8_t key[16]);
void set_web_ses_key(const uint8_t key[16]);
const uint8_t* get_web_session_key();
