#include "experiment/output.h"

#include <algorithm>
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
    if (v < 0) {
        character('-');
        // The magnitude as unsigned, so that the most negative value has one.
        unsigned_integer(0ull - static_cast<unsigned long long>(v));
    } else {
        unsigned_integer(static_cast<unsigned long long>(v));
    }
}

void Output::unsigned_integer(unsigned long long v) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    text(std::string_view(p, static_cast<std::size_t>(end - p)));
}

void Output::drain() {
    if (text_ != nullptr) {
        text_->append(buffer_.data(), used_);
    } else if (!failed_ && used_ != 0) {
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
    if (!failed_ && file_ != nullptr) {
        errno = 0;
        if (std::fflush(file_) != 0 || std::ferror(file_)) {
            failed_ = true;
            error_ = errno != 0 ? errno : EIO;
        }
    }
    return !failed_;
}

}  // namespace endplate::run
