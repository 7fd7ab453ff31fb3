/*
 * Renders bytes as a hex dump, sixteen bytes per line with a printable-character column;
 * util_memdmp prints that same text after an address-and-length header.
 */
#include "protocol/util_dump.h"

#include <cstdio>

std::string util_bytes_dmp(const uint8_t* data, uint32_t len) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // Each line takes 16 * 3 hex columns, a tab, 16 characters and a newline, 66 bytes in all; 20
    // bytes round up to 2 lines, 132 bytes.
    out.reserve((static_cast<size_t>(len) + 15) / 16 * (16 * 3 + 1 + 16 + 1));
    // The index is 64-bit so line + 16 cannot wrap when len is near the top of uint32_t.
    for (uint64_t line = 0; line < len; line += 16) {
        for (uint64_t i = line; i < line + 16; ++i) {
            if (i < len) {
                out += kHex[data[i] >> 4];
                out += kHex[data[i] & 0x0f];
                out += ' ';
            } else {
                out += "-- ";
            }
        }
        out += '\t';
        for (uint64_t i = line; i < line + 16; ++i) {
            bool printable = i < len && data[i] >= ' ' && data[i] <= '~';
            out += printable ? static_cast<char>(data[i]) : ' ';
        }
        out += '\n';
    }
    return out;
}

void util_memdmp(const uint8_t* data, uint32_t len) {
    std::printf("dump memory, base %p, length %u\n", static_cast<const void*>(data), len);
    std::fputs(util_bytes_dmp(data, len).c_str(), stdout);
}
