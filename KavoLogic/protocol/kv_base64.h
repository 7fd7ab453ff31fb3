#pragma once
// Base64 (standard alphabet, padded), backed by libcrypto.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::string kv_base64_encode(const uint8_t* data, size_t len);
// Nothing when the text is not padded Base64 of the standard alphabet.
std::optional<std::vector<uint8_t>> kv_base64_decode(std::string_view text);
