#include "protocol/util_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// strerror_r comes in two shapes: GNU returns the message (maybe a static string, maybe buf),
// XSI returns 0 and fills buf. Overloading on the result picks the right reading.
[[maybe_unused]] const char* strerror_text(char* result, const char*) {
    return result;
}
[[maybe_unused]] const char* strerror_text(int result, const char* buf) {
    return result == 0 ? buf : nullptr;
}

bool ensure_dir(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENOENT) return false;
    if (mkdir(path.c_str(), 0755) == 0) return true;
    // Someone else may have created it between the stat and the mkdir.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int util_errno() {
    return errno;
}

size_t util_strerr_r(int err, char* buf, size_t size) {
    if (buf == nullptr || size == 0) return 0;
    char scratch[512];
    const char* msg = strerror_text(strerror_r(err, scratch, sizeof scratch), scratch);
    size_t n = msg != nullptr ? std::strlen(msg) : 0;
    if (msg == nullptr || n >= size) {
        buf[0] = '\0';
        return 0;
    }
    std::memcpy(buf, msg, n + 1);
    return n;
}

const char* util_strerr(int err) {
    static char buf[4096];
    util_strerr_r(err, buf, sizeof buf);
    return buf;
}

int util_reopen_std_file() {
    int rc = 0;
    if (std::freopen("/dev/null", "a+", stdin) == nullptr) rc = -1;
    if (std::freopen("/dev/null", "a+", stdout) == nullptr) rc = -1;
    if (std::freopen("/dev/null", "a+", stderr) == nullptr) rc = -1;
    return rc;
}

int64_t util_file_size(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool util_file_regular(const char* path) {
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int util_dir_ensurance(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    std::string p(path);
    // Each prefix ending just before a '/', skipping the root and the second of repeated slashes.
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] == '/' && p[i - 1] != '/' && !ensure_dir(p.substr(0, i))) return 0;
    }
    return ensure_dir(p) ? 1 : 0;
}
