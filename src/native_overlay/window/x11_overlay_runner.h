// The overlay thread's window on X11: the platform window, the overlay's logic and renderer,
// and the game-window tracking, tied together and run until the X connection ends.
#pragma once

#include <string>

#include "native_overlay/controller/native_overlay_controller.h"
#include "platform/environment.h"

namespace orlu::native_overlay {

// The runner for the controller; `display` empty means $DISPLAY. `env` (which must outlive the
// runner) names the keyboard's compose table.
OverlayWindowRunner x11_overlay_window_runner(
    std::string display, const platform::Environment& env = platform::real_environment());

}  // namespace orlu::native_overlay
