/*
 * Builds a KMP failure table once per pattern and reuses it for searches: init allocates an object
 * owning copies of the pattern and table, find only reads them, and destroy frees all three.
 */
#include "protocol/util_kmp.h"

#include <cstring>
#include <new>

util_kmp* util_kmp_init(const char* pattern, uint32_t len) {
    if (pattern == nullptr && len > 0) return nullptr;
    auto* kmp = new (std::nothrow) util_kmp{nullptr, nullptr, len};
    if (kmp == nullptr) return nullptr;
    // A length of 0 still allocates one element, so on success both pointers are non-null.
    kmp->pattern = new (std::nothrow) char[len == 0 ? 1 : len];
    kmp->next = new (std::nothrow) int64_t[len == 0 ? 1 : len];
    if (kmp->pattern == nullptr || kmp->next == nullptr) {
        util_kmp_destroy(kmp);
        return nullptr;
    }
    if (len > 0) {
        std::memcpy(kmp->pattern, pattern, len);
        kmp->next[0] = 0;
    }
    int64_t k = 0;
    // For "abab" the table comes out 0, 0, 1, 2: each entry is the matched-prefix length k carried
    // over from the previous position.
    for (uint32_t i = 1; i < len; ++i) {
        while (k > 0 && kmp->pattern[i] != kmp->pattern[k])
            k = kmp->next[k - 1];
        if (kmp->pattern[i] == kmp->pattern[k]) ++k;
        kmp->next[i] = k;
    }
    return kmp;
}

int64_t util_kmp_find(const char* text, uint32_t len, const util_kmp* kmp) {
    if (kmp == nullptr) return -1;
    if (kmp->len == 0) return 0;
    int64_t k = 0;
    for (uint32_t i = 0; i < len; ++i) {
        while (k > 0 && text[i] != kmp->pattern[k])
            k = kmp->next[k - 1];
        if (text[i] == kmp->pattern[k]) ++k;
        // Searching "aabab" for "abab" reaches k = 4 at i = 4, giving offset 4 + 1 - 4 = 1.
        if (k == kmp->len) return static_cast<int64_t>(i) + 1 - k;
    }
    return -1;
}

void util_kmp_destroy(util_kmp* kmp) {
    if (kmp == nullptr) return;
    delete[] kmp->pattern;
    delete[] kmp->next;
    delete kmp;
}
