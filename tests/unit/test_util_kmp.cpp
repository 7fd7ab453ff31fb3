/*
 * Checks the KMP matcher. util_kmp_init builds a matcher from a pattern and its length,
 * util_kmp_find returns the index of the first match in a text or -1, and util_kmp_destroy frees
 * the matcher. KmpPtr ties destroy to scope, and find copies each text into a block of exactly its
 * length.
 */
#include "protocol/util_kmp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

struct KmpDeleter {
    void operator()(util_kmp* k) const { util_kmp_destroy(k); }
};
using KmpPtr = std::unique_ptr<util_kmp, KmpDeleter>;

KmpPtr make(std::string_view pattern) {
    return KmpPtr(util_kmp_init(pattern.data(), static_cast<uint32_t>(pattern.size())));
}

// The text in a heap block of exactly its length, so a read past len is reported by AddressSanitizer.
int64_t find(std::string_view text, const util_kmp* kmp) {
    // An empty text still gets a one-byte block.
    std::unique_ptr<char[]> exact(new char[text.empty() ? 1 : text.size()]);
    text.copy(exact.get(), text.size());
    return util_kmp_find(exact.get(), static_cast<uint32_t>(text.size()), kmp);
}

// An empty pattern matches at 0, even in an empty text, and embedded NUL bytes are ordinary
// characters. In "aaabaaaa" the prefix "aaa" fails at b, and "aaaa" is then found at 4.
TEST(UtilKmp, FindsFirstOccurrence) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view pattern;
        std::string_view text;
        int64_t expected;
    } cases[] = {
        {"abc", "xxabcxxabc", 2},
        {"abc", "abc", 0},
        {"abc", "xxabc", 2},
        {"abc", "ab", -1},
        {"abc", "acbacb", -1},
        {"abc", "", -1},
        {"", "abc", 0},
        {"", "", 0},
        // Mismatches after a partial match must fall back through the table, not restart.
        {"aab", "aaab", 1},
        {"ababc", "abababc", 2},
        {"aaaa", "aaabaaaa", 4},
        {"abcabd", "abcabcabd", 3},
        {"a\0b"sv, "xa\0ca\0b"sv, 4},
    };
    for (const auto& c : cases) {
        auto kmp = make(c.pattern);
        ASSERT_NE(kmp, nullptr);
        EXPECT_EQ(find(c.text, kmp.get()), c.expected)
            << "pattern '" << c.pattern << "' text '" << c.text << "'";
    }
}

// Changing the source string after init leaves the matcher's pattern as "needle".
TEST(UtilKmp, KeepsItsOwnCopyOfThePattern) {
    std::string pattern = "needle";
    auto kmp = make(pattern);
    ASSERT_NE(kmp, nullptr);
    pattern.assign("xxxxxx");
    EXPECT_EQ(find("haystack with a needle", kmp.get()), 16);
    EXPECT_EQ(find("no match here", kmp.get()), -1);
    EXPECT_EQ(find("needle", kmp.get()), 0);
}

// A null pattern with a nonzero length gives no matcher, searching with no matcher gives -1, and
// destroying null is accepted.
TEST(UtilKmp, RejectsMissingInput) {
    EXPECT_EQ(util_kmp_init(nullptr, 3), nullptr);
    EXPECT_EQ(util_kmp_find("abc", 3, nullptr), -1);
    util_kmp_destroy(nullptr);
}

} // namespace
