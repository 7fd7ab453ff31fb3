/*
 * Covers the error helpers, standard-stream redirection, file size and type checks, and
 * util_dir_ensurance. util_dir_ensurance creates each missing directory along a path and returns 1
 * on success or 0 on failure. The filesystem cases run in a fresh directory under /tmp with umask
 * 0; the old mask is restored and the directory removed afterwards.
 */
#include "protocol/util_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// util_errno reports the current errno. util_strerr_r copies the message and returns its length,
// and util_strerr gives the text directly.
TEST(UtilErr, ErrnoAndMessages) {
    errno = EACCES;
    EXPECT_EQ(util_errno(), EACCES);

    char buf[256];
    size_t n = util_strerr_r(ENOENT, buf, sizeof buf);
    EXPECT_STREQ(buf, std::strerror(ENOENT));
    EXPECT_EQ(n, std::strlen(std::strerror(ENOENT)));

    EXPECT_STREQ(util_strerr(EACCES), std::strerror(EACCES));
    // Unknown numbers still get a text.
    EXPECT_GT(std::strlen(util_strerr(99999)), 0u);
}

// With room only for the message body, util_strerr_r returns 0 and writes just a terminator at
// buf[0], as the '#' fill shows. One more byte of room succeeds, and a zero size or a null buffer
// gives 0.
TEST(UtilErr, MessageThatDoesNotFitFails) {
    const size_t full = std::strlen(std::strerror(ENOENT));
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(util_strerr_r(ENOENT, buf, full), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(buf[1], '#');
    // Exactly room for the message and its terminator.
    EXPECT_EQ(util_strerr_r(ENOENT, buf, full + 1), full);
    EXPECT_EQ(util_strerr_r(ENOENT, buf, 0), 0u);
    EXPECT_EQ(util_strerr_r(ENOENT, nullptr, 10), 0u);
}

TEST(UtilReopenStdFile, PointsStandardStreamsAtDevNull) {
    // Run in a child: the test process keeps its own streams.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports which step failed through exit codes 1 to 4. _exit skips the stdio
    // flushing and the exit handlers copied from the parent.
    if (pid == 0) {
        if (util_reopen_std_file() != 0) _exit(1);
        struct stat null_st;
        if (stat("/dev/null", &null_st) != 0) _exit(2);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            struct stat st;
            // Each of descriptors 0 to 2 must be a character device with the same device number as
            // /dev/null.
            if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != null_st.st_rdev) _exit(3);
        }
        // Writing to stdout must still succeed after the streams are redirected.
        if (std::printf("gone\n") < 0 || std::fflush(stdout) != 0) _exit(4);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A fresh directory under /tmp, removed with everything in it afterwards; umask 0 so created
// modes are exactly what the code asked for.
class UtilFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kavo_util_file_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // umask returns the previous mask, which TearDown puts back.
        old_umask_ = umask(0);
    }
    void TearDown() override {
        umask(old_umask_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string write_file(const std::string& name, size_t size) {
        std::string path = root_ + "/" + name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the path is returned.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }
    static bool is_dir(const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    std::string root_;
    mode_t old_umask_ = 0;
};

TEST_F(UtilFileTest, SizeAndRegular) {
    std::string file = write_file("data.bin", 1234);
    std::string empty = write_file("empty", 0);
    std::string missing = root_ + "/missing";

    // A missing path gives -1 and an empty file gives 0. A directory does not count as regular.
    EXPECT_EQ(util_file_size(file.c_str()), 1234);
    EXPECT_EQ(util_file_size(empty.c_str()), 0);
    EXPECT_EQ(util_file_size(missing.c_str()), -1);

    EXPECT_TRUE(util_file_regular(file.c_str()));
    EXPECT_FALSE(util_file_regular(root_.c_str()));
    EXPECT_FALSE(util_file_regular(missing.c_str()));
}

// Segments of 21 characters are added until the path passes 1100 characters, making it longer than
// 1024. Every level, not only the last, must get mode 0755, and calling again on the existing tree
// still returns 1.
TEST_F(UtilFileTest, DirEnsuranceCreatesDeepEnterablePath) {
    std::string path = root_;
    while (path.size() <= 1100)
        path += "/level_of_a_deep_tree";
    ASSERT_GT(path.size(), 1024u);

    ASSERT_EQ(util_dir_ensurance(path.c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    std::string first = root_ + "/level_of_a_deep_tree";
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    // Enterable: a file can be created inside the deepest directory.
    std::string inside = path + "/file";
    int fd = open(inside.c_str(), O_CREAT | O_WRONLY, 0644);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);

    // Already there: still success.
    EXPECT_EQ(util_dir_ensurance(path.c_str()), 1);
}

// Doubled and trailing slashes still produce a/b/c. A relative path resolves against the working
// directory, and "/" counts as already present.
TEST_F(UtilFileTest, DirEnsuranceAcceptsOddSlashesAndRelativePaths) {
    std::string odd = root_ + "//a///b/c/";
    EXPECT_EQ(util_dir_ensurance(odd.c_str()), 1);
    EXPECT_TRUE(is_dir(root_ + "/a/b/c"));

    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    int rc = util_dir_ensurance("rel/x/y");
    // The old directory is restored before any check, so a failing expectation cannot leave the
    // process somewhere else.
    ASSERT_EQ(chdir(old_cwd), 0);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(is_dir(root_ + "/rel/x/y"));

    EXPECT_EQ(util_dir_ensurance("/"), 1);
}

TEST_F(UtilFileTest, DirEnsuranceFailsOnFileOrFailingMkdir) {
    write_file("plain", 3);
    // A regular file in the way makes the call fail both below it and at its own path, and the
    // file stays a regular file.
    EXPECT_EQ(util_dir_ensurance((root_ + "/plain/sub/dir").c_str()), 0);
    EXPECT_EQ(util_dir_ensurance((root_ + "/plain").c_str()), 0);
    EXPECT_TRUE(util_file_regular((root_ + "/plain").c_str()));

    // A component longer than NAME_MAX makes mkdir fail even for root; nothing after it is created.
    std::string too_long = root_ + "/ok/" + std::string(300, 'n') + "/after";
    EXPECT_EQ(util_dir_ensurance(too_long.c_str()), 0);
    // The directories before the failing component are kept.
    EXPECT_TRUE(is_dir(root_ + "/ok"));

    // An empty path and a null pointer both give 0.
    EXPECT_EQ(util_dir_ensurance(""), 0);
    EXPECT_EQ(util_dir_ensurance(nullptr), 0);
}

} // namespace
