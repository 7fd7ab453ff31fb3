#pragma once

// Hex dumps for logs and debugging.

#include <cstdint>
#include <string>

// One line per 16 bytes: each byte as "%02x " ("-- " past the end), a tab, the 16 bytes as
// characters (outside ' '..'~', and past the end, a space), then "\n". Empty for len 0.
std::string util_bytes_dmp(const uint8_t* data, uint32_t len);
// A "dump memory, base %p, length %u" header and the same lines, on standard output.
void util_memdmp(const uint8_t* data, uint32_t len);
