// What tests do to a native overlay controller by hand that the program leaves to its overlay
// thread: mark it started with a window published, as that thread does, and take the thread's
// side to drive the window logic from the test's own thread.
#pragma once

#include <memory>
#include <utility>

#include "native_overlay/controller/native_overlay_controller.h"

namespace orlu::native_overlay {

struct NativeOverlayControllerTestAccess {
  // The controller as its overlay thread leaves it once the window is up: started, the window
  // published (none when `window` is 0), collapsed or expanded as given.
  static void stand_in_window(NativeOverlayController& controller, WindowHandle window,
                              std::shared_ptr<OverlayWindowMessages> messages,
                              bool expanded = false) {
    controller.started_.store(true);
    controller.expanded_.store(expanded);
    if (auto held = controller.messages_.lock()) {
      **held = std::move(messages);
    }
    controller.overlay_window_.store(window);
  }

  // The overlay thread's side, for window logic driven from the test's thread.
  static OverlayThreadSide thread_side(std::shared_ptr<NativeOverlayController> controller) {
    return OverlayThreadSide(std::move(controller));
  }

  static void set_expanded(NativeOverlayController& controller, bool expanded) {
    controller.expanded_.store(expanded);
  }

  static void poison_app_handle(NativeOverlayController& controller) {
    controller.app_handle_.poison_for_test();
  }
};

}  // namespace orlu::native_overlay
