/*
 * Supplies the base codec's key hooks from the process-wide key store, using kv_key_set's command
 * rule.
 */
#include "kv_packer.h"

#include "kv_keys.h"

const uint8_t* kv_packer::get_pswd_md5() {
    return kv_client_keys().md5.data();
}
const uint8_t* kv_packer::get_session_key(uint16_t command) {
    return kv_client_keys().key_for_command(command).data();
}
const uint8_t* kv_packer::get_session_key_old(uint16_t command) {
    return kv_client_keys().old_key_for_command(command).data();
}
