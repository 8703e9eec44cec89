// The time-out argument of poll() for a deadline or a time span.
#pragma once

#include <chrono>
#include <optional>

namespace orlu::platform::linux_impl {

// Milliseconds of `left`, rounded up so that less than a millisecond is not spun on; 0 once
// nothing is left; -1 (wait as long as it takes) without a span.
inline int poll_timeout_for(std::optional<std::chrono::steady_clock::duration> left) {
  if (!left) {
    return -1;
  }
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(*left);
  if (millis.count() <= 0) {
    return 0;
  }
  return millis.count() > 1'000'000 ? 1'000'000 : static_cast<int>(millis.count());
}

// The same for the time left until `deadline`.
inline int poll_timeout(std::chrono::steady_clock::time_point deadline) {
  return poll_timeout_for(deadline - std::chrono::steady_clock::now());
}

}  // namespace orlu::platform::linux_impl
