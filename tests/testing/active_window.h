// Waits for the window manager to make a window of a given process the active one, as the tests
// that start the stand-in game need before they press keys over it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

#include "platform/desktop/x11_desktop.h"
#include "testing/test_child.h"

namespace orlu::testing {

// The active window once it belongs to `pid`; none when `patience` runs out first.
inline std::optional<platform::desktop::XWindowId> wait_for_active_window_of(
    platform::desktop::X11Desktop& desktop, pid_t pid, std::chrono::milliseconds patience) {
  std::optional<platform::desktop::XWindowId> found;
  eventually(
      [&] {
        const auto active = desktop.active_window();
        if (active && desktop.window_pid(*active) == static_cast<std::uint32_t>(pid)) {
          found = *active;
        }
        return found.has_value();
      },
      patience);
  return found;
}

}  // namespace orlu::testing
