// Child processes of a test (killed with it), and waiting on a condition with a bound.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/xvfb_server.h"

namespace orlu::testing {

// A child process started without a shell; killed with the test when it is still running.
class TestChild {
 public:
  // `keep_fd` stays open in the child; `stderr_fd` becomes its standard error when not -1.
  static std::optional<TestChild> start(const std::vector<std::string>& args,
                                        const std::vector<std::string>& extra_env, int keep_fd = -1,
                                        int stderr_fd = -1) {
    const pid_t pid = orlu::testing::spawn_test_child(
        args, orlu::testing::child_environment(extra_env), keep_fd, stderr_fd);
    if (pid < 0) {
      return std::nullopt;
    }
    return TestChild(pid);
  }

  TestChild(TestChild&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  TestChild& operator=(TestChild&& other) noexcept {
    std::swap(pid_, other.pid_);
    return *this;
  }
  ~TestChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // The exit code once the child ends within the patience, or -1.
  int wait_for_exit(std::chrono::milliseconds patience = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  explicit TestChild(pid_t pid) : pid_(pid) {}
  pid_t pid_;
};

// Polls `condition` until it holds or `patience` has passed; whether it held.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace orlu::testing
