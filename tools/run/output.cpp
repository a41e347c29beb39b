#include "tools/run/output.h"

#include <cerrno>
#include <cstring>

namespace endplate::run {

void Output::text(std::string_view s) {
    while (!s.empty()) {
        if (used_ == buffer_.size()) drain();
        const std::size_t n = std::min(s.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, s.data(), n);
        used_ += n;
        s.remove_prefix(n);
    }
}

void Output::integer(long long v) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // The magnitude as unsigned, so that the most negative value has one.
    unsigned long long magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                         : static_cast<unsigned long long>(v);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0) *--p = '-';
    text(std::string_view(p, static_cast<std::size_t>(end - p)));
}

void Output::drain() {
    if (!failed_ && used_ != 0) {
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, used_, file_) != used_) {
            failed_ = true;
            error_ = errno != 0 ? errno : EIO;
        }
    }
    used_ = 0;
}

bool Output::flush() {
    drain();
    if (!failed_) {
        errno = 0;
        if (std::fflush(file_) != 0 || std::ferror(file_)) {
            failed_ = true;
            error_ = errno != 0 ? errno : EIO;
        }
    }
    return !failed_;
}

}  // namespace endplate::run
