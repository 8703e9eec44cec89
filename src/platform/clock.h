// Clocks, injected wherever behaviour depends on time.
#pragma once

#include <chrono>
#include <cstdint>

namespace orlu::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch.
  virtual std::int64_t unix_millis() const = 0;
  // A monotonic time for intervals and deadlines.
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;
};

const Clock& real_clock();

}  // namespace orlu::platform
