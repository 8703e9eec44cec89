// A sign from outside the poll that a game-state post has come. While the game does not count
// as running, the post is a sign that it may have started: the watcher's next pass probes for
// the game at once instead of waiting up to the probe's period, and a waiting poll is woken for
// it; such signs are taken at most once a period, the first at once, so a flood of posts adds at
// most one probe a period. While the game runs, every post wakes the waiting poll: the game
// writes its console lines before it posts, so the pass finds a new match as the post comes
// instead of up to a poll period later.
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

  // Any thread: a post came. While the game runs, true, and a waiting poll wakes. Otherwise a
  // sign that the game may run, taken when no sign was taken within the last period; true then,
  // and a waiting poll wakes.
  bool request(TimePoint now);
  // Poll thread, after each pass: whether the game counts as running.
  void set_game_running(bool running);
  // Poll thread: whether a taken sign waits for a probe; clears it.
  bool take();
  // Poll thread: waits `timeout`, or less when a sign is taken or a post wakes it meanwhile, or
  // one already waits (a sign stays for take()).
  void wait_for(std::chrono::milliseconds timeout);

 private:
  std::chrono::steady_clock::duration period_;
  std::mutex mutex_;
  std::condition_variable taken_;
  std::optional<TimePoint> last_taken_;
  bool pending_ = false;
  bool game_running_ = false;
  bool post_waiting_ = false;  // a post came while the game runs, since the last wait
};

}  // namespace orlu::console_status
