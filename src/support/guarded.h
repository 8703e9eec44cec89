// Guarded<T>: a value behind a mutex that becomes poisoned when a holder leaves by an exception.
// A poisoned lock refuses every later access, so callers report "<name> unavailable" instead of
// working on a half-changed value.
#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace orlu {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

    Lock(Lock&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_(other.exceptions_) {}
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    Lock& operator=(Lock&&) = delete;

    ~Lock() {
      // Leaving by a new exception while the value is held poisons it.
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_) {
        owner_->poisoned_ = true;
      }
    }

   private:
    friend class Guarded;
    Lock(Guarded* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the lock; empty when the lock is poisoned.
  std::optional<Lock> lock() {
    std::unique_lock<std::mutex> held(mutex_);
    if (poisoned_) {
      return std::nullopt;
    }
    return Lock(this, std::move(held));
  }

  // Takes the lock only when it is free at once; empty when busy or poisoned.
  std::optional<Lock> try_lock() {
    std::unique_lock<std::mutex> held(mutex_, std::try_to_lock);
    if (!held.owns_lock() || poisoned_) {
      return std::nullopt;
    }
    return Lock(this, std::move(held));
  }

  bool poisoned() {
    std::lock_guard<std::mutex> held(mutex_);
    return poisoned_;
  }

  // Test hook: poisons the lock as a panicking holder would.
  void poison_for_test() {
    std::lock_guard<std::mutex> held(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace orlu
