// Waiting on several handles at once (listeners, connections) until one has input, and the
// signal another thread raises to end such a wait at once. Lets an event loop sleep until
// something happens instead of waking on a short time-out to look at a flag.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "support/result.h"

namespace orlu::platform {

// A wake-up another thread can raise; a waiting loop sees it as input on its handle. Raising
// it twice before it is cleared wakes once.
class WakeSignal {
 public:
  WakeSignal() = default;
  WakeSignal(WakeSignal&& other) noexcept;
  WakeSignal& operator=(WakeSignal&& other) noexcept;
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;
  ~WakeSignal();

  // Any thread.
  void raise() const;
  // The waiting thread, after it saw the signal.
  void clear() const;
  int poll_handle() const { return fd_; }

 private:
  friend Result<WakeSignal> create_wake_signal();
  int fd_ = -1;
};

Result<WakeSignal> create_wake_signal();

// One handle to wait on (the `poll_handle()` of a listener, connection or wake signal); `ready`
// is set when it has input, was closed by its peer or failed.
struct InputWaitItem {
  int handle = -1;
  bool ready = false;
};

// Waits until at least one item is ready or `timeout` has passed (none: as long as it takes),
// and marks the ready items. An interrupted wait ends early with nothing ready; other failures
// are the system's text.
Status wait_for_input(std::span<InputWaitItem> items,
                      std::optional<std::chrono::milliseconds> timeout);

}  // namespace orlu::platform
