// Named threads with a chosen stack size; the owner joins or detaches them explicitly.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "support/result.h"

namespace orlu::platform {

class Thread {
 public:
  Thread();
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // A thread still joinable here is joined: no thread outlives its owner by accident.
  ~Thread();

  bool joinable() const { return handle_ != nullptr; }
  void join();
  // For threads that live for the process: lets it run on without an owner.
  void detach();

 private:
  friend Result<Thread> spawn_thread(std::string name, std::size_t stack_bytes,
                                     std::function<void()> body);
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// Starts `body` on a new thread named `name` (cut to 15 bytes, the system's limit) with a stack
// of `stack_bytes` (0: the system's default).
Result<Thread> spawn_thread(std::string name, std::size_t stack_bytes, std::function<void()> body);

}  // namespace orlu::platform
