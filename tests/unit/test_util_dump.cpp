/*
 * Checks the hex dump text built by util_bytes_dmp and the dump that util_memdmp prints. A dump
 * line holds sixteen lowercase two-digit hex bytes, each followed by a space, then a tab, then
 * sixteen characters and a newline. In the character part, bytes outside ' ' to '~' show as
 * spaces. A short last line is padded with "-- " and spaces. The fixture swaps stdout for an
 * unlinked temporary file, and restore returns whatever was printed.
 */
#include "protocol/util_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 17 bytes give one full line and a second line holding only Z.
TEST(UtilBytesDmp, FormatsFullAndPartialLines) {
    std::vector<uint8_t> bytes = {'H',  'e', 'l', 'l', 'o', 0x00, 0x1f, 0x7f, 0x80,
                                  0xff, ' ', '~', 'A', 'b', 'c',  'd',  'Z'};
    std::string expected = "48 65 6c 6c 6f 00 1f 7f 80 ff 20 7e 41 62 63 64 \tHello      ~Abcd\n"
                           "5a -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \tZ               \n";
    EXPECT_EQ(util_bytes_dmp(bytes.data(), static_cast<uint32_t>(bytes.size())), expected);
}

// 32 bytes end exactly on a line boundary, and zero bytes give an empty string.
TEST(UtilBytesDmp, ExactMultipleOfSixteenHasNoFillerLine) {
    std::vector<uint8_t> bytes(32, 'a');
    std::string line = "";
    for (int i = 0; i < 16; ++i)
        line += "61 ";
    line += "\taaaaaaaaaaaaaaaa\n";
    EXPECT_EQ(util_bytes_dmp(bytes.data(), 32), line + line);
    EXPECT_EQ(util_bytes_dmp(bytes.data(), 0), "");
}

// Sends stdout into a temporary file for the duration of a test.
class UtilMemdmp : public ::testing::Test {
protected:
    void SetUp() override {
        // Flushing first keeps earlier buffered output out of the capture file.
        std::fflush(stdout);
        char name[] = "/tmp/kavo_dump_XXXXXX";
        fd_ = mkstemp(name);
        ASSERT_GE(fd_, 0);
        // The open descriptor keeps the unlinked file readable, and the file disappears once it is
        // closed.
        unlink(name);
        saved_ = dup(STDOUT_FILENO);
        ASSERT_GE(saved_, 0);
        ASSERT_GE(dup2(fd_, STDOUT_FILENO), 0);
    }
    void TearDown() override { restore(); }
    // Runs only once: saved_ becomes -1, so TearDown does nothing after an explicit call. Flushing
    // before dup2 makes sure everything printed reaches the file.
    std::string restore() {
        std::string out;
        if (saved_ < 0) return out;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
        lseek(fd_, 0, SEEK_SET);
        char buf[4096];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        close(fd_);
        return out;
    }

private:
    int fd_ = -1;
    int saved_ = -1;
};

TEST_F(UtilMemdmp, PrintsHeaderAndLines) {
    const uint8_t bytes[] = {0x01, 'k', 'v'};
    util_memdmp(bytes, 3);
    std::string out = restore();
    char header[64];
    std::snprintf(header, sizeof header, "dump memory, base %p, length 3\n", static_cast<const void*>(bytes));
    // The header carries the base address and the length, followed by the same lines
    // util_bytes_dmp returns.
    EXPECT_EQ(out, header + util_bytes_dmp(bytes, 3));
}

} // namespace
