#pragma once
// Secrets the server hands out (session IDs, keys, counters, salts) come from the system's
// cryptographic generator.

#include "protocol/kv_keys.h"

#include <QRandomGenerator>

#include <cstdint>

inline uint64_t simRandomU64() {
    return QRandomGenerator::system()->generate64();
}

inline uint32_t simRandomU32() {
    return QRandomGenerator::system()->generate();
}

inline kv_key simRandomKey() {
    kv_key key;
    for (size_t i = 0; i < key.size(); i += 4) {
        const uint32_t word = simRandomU32();
        for (size_t j = 0; j < 4; ++j)
            key[i + j] = uint8_t(word >> (8 * j));
    }
    return key;
}
