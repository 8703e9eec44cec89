// The time-out argument of poll() for a deadline.
#pragma once

#include <chrono>
#include <optional>

namespace orlu::platform::linux_impl {

// Milliseconds left until `deadline`, rounded up so that a deadline less than a millisecond
// away is not spun on; 0 once it has passed; -1 (wait as long as it takes) without one.
inline int poll_timeout(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) {
    return -1;
  }
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    return 0;
  }
  return left.count() > 1'000'000 ? 1'000'000 : static_cast<int>(left.count());
}

}  // namespace orlu::platform::linux_impl
