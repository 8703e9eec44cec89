// The clock the tests set by hand. Its readings move only when the test says so: by `advance`,
// by a step on each steady reading, or, for code that waits on real sockets, with the real
// monotonic time beside a fixed wall clock. Any thread may read it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace orlu::testing {

class FakeClock final : public platform::Clock {
 public:
  using Steady = std::chrono::steady_clock;
  enum class SteadyReadings { set_by_test, real };

  explicit FakeClock(std::int64_t unix_millis = 0,
                     SteadyReadings steady = SteadyReadings::set_by_test)
      : unix_millis_(unix_millis), real_steady_(steady == SteadyReadings::real) {}

  std::int64_t unix_millis() const override { return unix_millis_.load(); }
  Steady::time_point steady_now() const override {
    if (real_steady_)
      return Steady::now();
    const Steady::rep step = step_per_reading_.load();
    return Steady::time_point(Steady::duration(steady_ticks_.fetch_add(step) + step));
  }

  void set_unix_millis(std::int64_t millis) { unix_millis_ = millis; }
  void set_steady_now(Steady::time_point now) { steady_ticks_ = now.time_since_epoch().count(); }
  // Moves both readings on by `step`.
  void advance(Steady::duration step) {
    steady_ticks_ += step.count();
    unix_millis_ += std::chrono::duration_cast<std::chrono::milliseconds>(step).count();
  }
  // Each steady reading comes `step` after the one before (the first one `step` after now).
  void step_each_reading(Steady::duration step) { step_per_reading_ = step.count(); }

 private:
  std::atomic<std::int64_t> unix_millis_;
  mutable std::atomic<Steady::rep> steady_ticks_{0};
  std::atomic<Steady::rep> step_per_reading_{0};
  const bool real_steady_;
};

}  // namespace orlu::testing
