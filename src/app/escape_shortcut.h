// The Escape shortcut while the main window is shown over the game: each request carries a
// generation, and only the latest request still acts when its turn comes, so the registration
// follows the last request whatever order the requests run in.
#pragma once

#include <atomic>
#include <cstdint>
#include <variant>

#include "app/serial_worker.h"
#include "app/window_ops.h"
#include "platform/global_shortcut.h"
#include "support/guarded.h"

namespace orlu::app {

struct EscapeRequest {
  std::uint64_t generation = 0;
  bool register_shortcut = false;
};

class EscapeShortcutRequests final : public EscapeShortcutScheduler {
 public:
  EscapeShortcutRequests(platform::GlobalShortcutService& service, TaskQueue& queue)
      : service_(service), queue_(queue) {}

  // Any thread; returns at once.
  void schedule(bool register_shortcut) override;

  // Serves one request on the queue's thread: acts only when no newer request exists; the
  // service's answer is ignored.
  void serve(const EscapeRequest& request);

  std::uint64_t generation() const { return generation_.load(); }
  // Test hook: poisons the lock that serialises the requests.
  void poison_for_test() { lock_.poison_for_test(); }

 private:
  platform::GlobalShortcutService& service_;
  TaskQueue& queue_;
  std::atomic<std::uint64_t> generation_{0};
  Guarded<std::monostate> lock_;
};

}  // namespace orlu::app
