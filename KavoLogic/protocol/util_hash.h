#pragma once

// Checksum and string hashes. Bytes are taken as unsigned values, whatever the signedness of char.

#include <cstdint>

// RFC 1071 ones'-complement checksum over count 16-bit words in host order. The words may sit
// at any alignment (they come out of packet buffers).
uint16_t util_crc16(const void* words, uint32_t count);

// h = 5381; h = h * 33 + byte.
uint32_t util_strhash_djb2(const char* data, uint32_t len);
// h = 0; h = byte + h * 65599.
uint32_t util_strhash_sdbm(const char* data, uint32_t len);
