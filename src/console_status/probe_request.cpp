/*
 * Passes signs from posting threads to the waiting poll through flags under one mutex: request
 * sets them and notifies, while take and wait_for clear them.
 */
#include "console_status/probe_request.h"

#include <utility>

namespace orlu::console_status {

bool ProbeRequest::request(TimePoint now) {
  {
    const std::lock_guard held(mutex_);
    if (game_running_) {
      post_waiting_ = true;
    } else if (last_taken_ && now - *last_taken_ < period_) {
      return false;
    } else {
      last_taken_ = now;
      pending_ = true;
    }
  }
  taken_.notify_all();
  return true;
}

bool ProbeRequest::take() {
  const std::lock_guard held(mutex_);
  return std::exchange(pending_, false);
}

void ProbeRequest::set_game_running(bool running) {
  const std::lock_guard held(mutex_);
  game_running_ = running;
}

void ProbeRequest::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock held(mutex_);
  // The predicate ends the wait at once for a flag set beforehand, and sends spurious wake-ups
  // back to waiting.
  taken_.wait_for(held, timeout, [this] { return pending_ || post_waiting_; });
  post_waiting_ = false;
}

}  // namespace orlu::console_status
