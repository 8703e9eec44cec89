#include "console_status/probe_request.h"

#include <utility>

namespace orlu::console_status {

bool ProbeRequest::request(TimePoint now) {
  {
    const std::lock_guard held(mutex_);
    if (last_taken_ && now - *last_taken_ < period_) {
      return false;
    }
    last_taken_ = now;
    pending_ = true;
  }
  taken_.notify_all();
  return true;
}

bool ProbeRequest::take() {
  const std::lock_guard held(mutex_);
  return std::exchange(pending_, false);
}

void ProbeRequest::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock held(mutex_);
  taken_.wait_for(held, timeout, [this] { return pending_; });
}

}  // namespace orlu::console_status
