#pragma once

// Output of endplate-run: text gathered in one fixed buffer and handed to
// fwrite (or appended to a string) in large blocks, so that writing a number
// costs no call that formats or allocates.

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "experiment/shortest_decimal.h"

namespace endplate::run {

class Output {
public:
    // `file` stays the caller's; it is never closed here.
    explicit Output(std::FILE* file) : file_(file) {}
    // Gathers into `text` instead (the simulator writes its saved files from
    // memory); such an output never fails.
    explicit Output(std::string& text) : text_(&text) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void text(std::string_view s);
    void character(char c) {
        if (used_ == buffer_.size()) drain();
        buffer_[used_++] = c;
    }
    // The shortest text that reads back as v (see write_number).
    void number(double v) {
        if (buffer_.size() - used_ < max_number_length) drain();
        used_ = static_cast<std::size_t>(write_number(buffer_.data() + used_, v) - buffer_.data());
    }
    void integer(long long v);
    void unsigned_integer(unsigned long long v);

    // Writes what is gathered and flushes the file. False once any write has
    // failed; what is gathered after a failure is dropped.
    bool flush();
    bool failed() const { return failed_; }
    // errno of the first failed write.
    int error() const { return error_; }

private:
    void drain();

    std::FILE* file_ = nullptr;
    std::string* text_ = nullptr;
    std::array<char, 1 << 16> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace endplate::run
