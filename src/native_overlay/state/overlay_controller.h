// What the update command needs of the native overlay controller. The controller implements it;
// tests use a recording fake.
#pragma once

#include <cstdint>
#include <string_view>

namespace orlu::native_overlay {

class OverlayController {
 public:
  virtual ~OverlayController() = default;

  // Offers one avatar URL to the avatar cache; returns at once, never fails.
  virtual void enqueue_avatar_request(std::string_view url) = 0;
  // Sets the controller's last applied revision (a lock-free field).
  virtual void record_applied_revision(std::uint64_t revision) = 0;
  // Asks the overlay, when enabled and its window exists, to repaint from a fresh snapshot;
  // returns at once.
  virtual void notify_overlay_state_changed() = 0;
};

}  // namespace orlu::native_overlay
