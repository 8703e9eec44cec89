// Errors as values: a result holds either a value or a short error text.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace orlu {

struct Error {
  std::string text;
};

// Lets a function that returns Result or Status fail with `return error("...")`, as both convert
// implicitly from Error.
inline Error error(std::string text) {
  return Error{std::move(text)};
}

// The alternatives are built and read by index rather than by type, index 0 for the value and 1
// for the failure. Check ok() before using either accessor.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error failure) : data_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(data_);
  }
  // Moves the value out of an expiring result. The dereference operators have no such form, so
  // moving out takes std::move(result).value().
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(data_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const {
    assert(!ok());
    return std::get<1>(data_).text;
  }

 private:
  std::variant<T, Error> data_;
};

// Result of an operation that yields nothing but may fail.
class [[nodiscard]] Status {
 public:
  // A default status means success, which is why functions end with `return {}`.
  Status() = default;
  Status(Error failure) : error_(std::move(failure.text)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const {
    assert(failed_);
    return error_;
  }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace orlu
