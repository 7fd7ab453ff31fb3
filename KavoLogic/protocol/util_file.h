#pragma once

// errno text and small file-system helpers (POSIX).

#include <cstddef>
#include <cstdint>

int util_errno();
// The message for err in buf, terminated; returns its length. When buf is null, size is 0 or the
// message does not fit, returns 0 and leaves buf empty (when it has room for the terminator).
size_t util_strerr_r(int err, char* buf, size_t size);
// The message in one process-wide 4096-byte buffer: not safe across threads, overwritten by the
// next call.
const char* util_strerr(int err);

// Points standard input, output and error at /dev/null (daemon use); 0 on success, -1 if any fails.
int util_reopen_std_file();

// Size from stat, or -1.
int64_t util_file_size(const char* path);
bool util_file_regular(const char* path);
// Creates every missing directory along path with mode 0755 (less the umask). Returns 1 when the
// whole path is a directory afterwards, 0 when a prefix exists as a non-directory or mkdir fails.
int util_dir_ensurance(const char* path);
