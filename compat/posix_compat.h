#pragma once

// The one file operation of Linux that the C library of the WebAssembly
// toolchain lacks: renameat2 with RENAME_NOREPLACE. Where the library has
// it, this is the library's own.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace endplate::compat {

// A rename that never replaces a file at `to`: -1 with errno EEXIST when
// there is one. Checking for `to` first is only as safe as the file system
// is the program's own, as the page's is; elsewhere the system does it in one
// step.
inline int rename_by_checking(const char* from, const char* to) {
    struct stat info {};
    if (::lstat(to, &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(from, to);
}

inline int rename_no_replace(const char* from, const char* to) {
#if defined(RENAME_NOREPLACE)
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    return rename_by_checking(from, to);
#endif
}

}  // namespace endplate::compat
