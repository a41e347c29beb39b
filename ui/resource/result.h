#pragma once

#include <cassert>
#include <utility>
#include <variant>

#include "ui/resource/records.h"

namespace endplate::uir {

// A value or the LoadError that prevented it.
template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(LoadError error) : v_(error) {}

    bool ok() const { return std::holds_alternative<T>(v_); }
    explicit operator bool() const { return ok(); }
    LoadError error() const {
        assert(!ok());
        return std::get<LoadError>(v_);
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

private:
    std::variant<T, LoadError> v_;
};

// The value of a Result that carries nothing but success.
struct Done {};
using Status = Result<Done>;

// Returns the error of a failed Result from the enclosing function.
#define UIR_TRY(var, expr)                           \
    auto var##_result_ = (expr);                     \
    if (!var##_result_.ok()) return var##_result_.error(); \
    auto var = std::move(var##_result_).value()

// Returns the error of a failed Result from the enclosing function; the
// value, if any, is dropped.
#define UIR_CHECK(expr)                                        \
    do {                                                       \
        if (auto uir_check_result_ = (expr); !uir_check_result_.ok()) \
            return uir_check_result_.error();                  \
    } while (false)

}  // namespace endplate::uir
