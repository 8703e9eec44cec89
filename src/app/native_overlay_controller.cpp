/*
 * Decides from an environment variable whether the native overlay is enabled, and flips the
 * overlay's expanded flag. The flag in the controller is changed first; the overlay window, if
 * there is one, is told afterwards by a posted message.
 */
#include "app/native_overlay_controller.h"

#include <string>

#include "support/unicode_text.h"

namespace orlu::app {

// Unset means enabled. "OFF" and "False" disable it like their lower-case forms, while a value
// such as "no" leaves it enabled.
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

bool toggle_overlay_expanded(NativeOverlayController& controller) {
  if (!controller.enabled || !controller.started.load()) {
    return false;
  }
  bool previous = controller.expanded.load();
  // A failed exchange reloads `previous`, so concurrent toggles each flip the value once instead
  // of overwriting one another.
  while (!controller.expanded.compare_exchange_weak(previous, !previous)) {
  }
  const WindowHandle window = controller.overlay_window.load();
  if (window != 0 && controller.messages != nullptr) {
    (void)controller.messages->post_toggle(window);
  }
  return !previous;
}

}  // namespace orlu::app
