#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "ui/resource/records.h"

namespace endplate::uir {

// Why a read of a resource file failed: the code the kit's loads return and,
// for a damaged file, where the reader was and what it was reading, so that
// the one line a program prints leads to the byte at fault.
struct ReadFault {
    LoadError code = LoadError::FileReadFailed;
    std::string file;    // the path the file was opened under, or the name looked for
    std::string record;  // what was being read: "panel 3, control 7", "the header"
    std::optional<std::uint64_t> offset;  // where the thing read starts in the file
    std::string subject;  // "the label"; empty for a read not yet named
    std::string problem;  // "runs past the end of the file"

    // "the label runs past the end of the file"
    std::string what() const;
};

// The fault of a read that needs more bytes than the file holds from `offset`.
inline ReadFault past_the_end(std::uint64_t offset) {
    return ReadFault{LoadError::FileReadFailed, {}, {}, offset, {}, "runs past the end of the file"};
}
// A fault with nothing to say but its code (the caller names it).
inline ReadFault fault_of(LoadError code, std::string subject = {}, std::string problem = {}) {
    return ReadFault{code, {}, {}, std::nullopt, std::move(subject), std::move(problem)};
}

// "FileReadFailed": the code's name.
std::string_view load_error_name(LoadError error);

// The one line for a fault: "zel.uir: panel 3, control 7, byte 0x1a2c: the
// label runs past the end of the file (FileReadFailed, -20)"; the parts not
// known are left out.
std::string describe(const ReadFault& fault);

// A value or the fault that prevented it.
template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(ReadFault fault) : v_(std::move(fault)) {}
    Result(LoadError error) : v_(fault_of(error)) {}

    bool ok() const { return std::holds_alternative<T>(v_); }
    explicit operator bool() const { return ok(); }
    // The code of the fault, as the kit returns it.
    LoadError error() const { return fault().code; }
    const ReadFault& fault() const& {
        assert(!ok());
        return std::get<ReadFault>(v_);
    }
    ReadFault&& fault() && {
        assert(!ok());
        return std::get<ReadFault>(std::move(v_));
    }
    T& value() & {
        assert(ok());
        return std::get<T>(v_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<T>(v_);
    }
    T&& value() && {
        assert(ok());
        return std::get<T>(std::move(v_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // A failed read that was not yet named is named `subject` ("the label").
    Result&& named(std::string_view subject) && {
        if (auto* f = std::get_if<ReadFault>(&v_); f && f->subject.empty()) f->subject = subject;
        return std::move(*this);
    }
    // A failure inside part `index` of a `kind` ("control", 7) says so, the
    // outer parts first: "panel 3, control 7".
    Result&& in(std::string_view kind, std::size_t index) && {
        if (auto* f = std::get_if<ReadFault>(&v_)) {
            std::string part = std::string(kind) + " " + std::to_string(index);
            f->record = f->record.empty() ? std::move(part) : std::move(part) + ", " + f->record;
        }
        return std::move(*this);
    }
    // The same for a part that has no number ("the header").
    Result&& in(std::string_view part) && {
        if (auto* f = std::get_if<ReadFault>(&v_)) {
            f->record = f->record.empty() ? std::string(part) : std::string(part) + ", " + f->record;
        }
        return std::move(*this);
    }

private:
    std::variant<T, ReadFault> v_;
};

// The value of a Result that carries nothing but success.
struct Done {};
using Status = Result<Done>;

// Returns the fault of a failed Result from the enclosing function.
#define UIR_TRY(var, expr)                                          \
    auto var##_result_ = (expr);                                    \
    if (!var##_result_.ok()) return std::move(var##_result_).fault(); \
    auto var = std::move(var##_result_).value()

// Returns the fault of a failed Result from the enclosing function; the
// value, if any, is dropped.
#define UIR_CHECK(expr)                                               \
    do {                                                              \
        if (auto uir_check_result_ = (expr); !uir_check_result_.ok()) \
            return std::move(uir_check_result_).fault();              \
    } while (false)

}  // namespace endplate::uir
