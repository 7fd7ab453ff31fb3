#pragma once

// Knuth-Morris-Pratt substring search with a pattern prepared once and searched many times.

#include <cstdint>

struct util_kmp {
    char* pattern; // heap-owned copy
    int64_t* next; // failure table: length of the longest proper border of pattern[0..i]
    uint32_t len;
};

// Copies the pattern and builds its table; nullptr when pattern is null with len > 0 or memory
// runs out. Release with util_kmp_destroy.
util_kmp* util_kmp_init(const char* pattern, uint32_t len);
// Offset of the first occurrence in text, or -1. An empty pattern is found at 0.
int64_t util_kmp_find(const char* text, uint32_t len, const util_kmp* kmp);
// Frees the copy, the table and the object; nullptr is ignored.
void util_kmp_destroy(util_kmp* kmp);
