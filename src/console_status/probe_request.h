// A sign from outside the poll that the game may have started (a game-state post has come): the
// watcher's next pass probes for the game at once instead of waiting up to the probe's period,
// and a waiting poll is woken for it. Signs are taken at most once a period, the first at once,
// so a flood of posts adds at most one probe a period.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace orlu::console_status {

// The full probe's period while no game process is tracked.
inline constexpr std::chrono::seconds kProbeInterval{5};

class ProbeRequest {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit ProbeRequest(std::chrono::steady_clock::duration period = kProbeInterval)
      : period_(period) {}

  // Any thread: the game may run. Taken when no sign was taken within the last period; true
  // then, and a waiting poll wakes.
  bool request(TimePoint now);
  // Poll thread: whether a taken sign waits for a probe; clears it.
  bool take();
  // Poll thread: waits `timeout`, or less when a sign is taken meanwhile or already waits (the
  // sign stays for take()).
  void wait_for(std::chrono::milliseconds timeout);

 private:
  std::chrono::steady_clock::duration period_;
  std::mutex mutex_;
  std::condition_variable taken_;
  std::optional<TimePoint> last_taken_;
  bool pending_ = false;
};

}  // namespace orlu::console_status
