#include "native_overlay/controller/native_overlay_controller.h"

#include <string>

#include "support/unicode_text.h"

namespace orlu::app {

bool native_overlay_enabled(std::optional<std::string_view> value) {
  if (!value) {
    return true;
  }
  return !(equals_ignore_ascii_case(*value, "false") || equals_ignore_ascii_case(*value, "off") ||
           *value == "0");
}

std::shared_ptr<NativeOverlayController> create_native_overlay_controller(
    const platform::Environment& environment) {
  const std::optional<std::string> value = environment.get(kNativeOverlayVariable);
  return std::make_shared<NativeOverlayController>(
      native_overlay_enabled(value ? std::optional<std::string_view>(*value) : std::nullopt));
}

void NativeOverlayController::enqueue_avatar_request(std::string_view) {}

void NativeOverlayController::record_applied_revision(std::uint64_t revision) {
  last_applied_revision.store(revision);
}

void NativeOverlayController::notify_overlay_state_changed() {
  if (!enabled) {
    return;
  }
  state_change_counter.fetch_add(1);
  const WindowHandle window = overlay_window.load();
  if (window != 0 && messages != nullptr) {
    (void)messages->post_state_changed(window);
  }
}

bool toggle_overlay_expanded(NativeOverlayController& controller) {
  if (!controller.enabled || !controller.started.load()) {
    return false;
  }
  bool previous = controller.expanded.load();
  while (!controller.expanded.compare_exchange_weak(previous, !previous)) {
  }
  const WindowHandle window = controller.overlay_window.load();
  if (window != 0 && controller.messages != nullptr) {
    (void)controller.messages->post_toggle(window);
  }
  return !previous;
}

}  // namespace orlu::app
