// The native overlay controller as the application shell uses it: whether the overlay is
// switched on and running, whether it is expanded, and the messages posted to its window.
// Until the overlay module provides its window this controller owns none (window handle 0).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "app/window_ops.h"
#include "native_overlay/state/overlay_controller.h"
#include "platform/environment.h"

namespace orlu::app {

inline constexpr std::string_view kNativeOverlayVariable = "ORLU_NATIVE_OVERLAY";

// Posts the overlay window's private messages; false when the post failed.
class OverlayWindowMessages {
 public:
  virtual ~OverlayWindowMessages() = default;
  virtual bool post_toggle(WindowHandle overlay_window) = 0;
  virtual bool post_state_changed(WindowHandle overlay_window) = 0;
};

struct NativeOverlayController final : native_overlay::OverlayController {
  explicit NativeOverlayController(bool enabled_value) : enabled(enabled_value) {}

  // No avatar cache runs until the overlay module provides one: the URL is dropped.
  void enqueue_avatar_request(std::string_view url) override;
  void record_applied_revision(std::uint64_t revision) override;
  // When enabled: counts the change and posts it to the overlay window when that exists.
  void notify_overlay_state_changed() override;

  const bool enabled;
  std::atomic<bool> started{false};
  std::atomic<bool> expanded{false};
  std::atomic<WindowHandle> overlay_window{0};
  std::atomic<std::uint64_t> state_change_counter{0};
  std::atomic<std::uint64_t> last_applied_revision{0};
  // Set once by the overlay module before `started`; none while no overlay window exists.
  OverlayWindowMessages* messages = nullptr;
};

// The variable's value switches the overlay off when it is "false" or "off" in any ASCII case,
// or exactly "0"; any other value, and no value, leaves it on.
bool native_overlay_enabled(std::optional<std::string_view> value);

// Reads the variable once.
std::shared_ptr<NativeOverlayController> create_native_overlay_controller(
    const platform::Environment& environment);

// Flips `expanded` atomically and posts the toggle message when the window exists; a failed post
// is ignored. Returns the new value, or false without effect unless enabled and started.
bool toggle_overlay_expanded(NativeOverlayController& controller);

}  // namespace orlu::app
