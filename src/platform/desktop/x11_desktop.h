// EWMH queries and requests on X11 windows given by id: the foreground window, the process that
// owns a window, activating a window.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "support/result.h"

namespace orlu::platform::desktop {

using XWindowId = std::uint32_t;

class X11Desktop {
 public:
  // Its own connection to `display` (empty: $DISPLAY). Every call may come from any thread.
  static Result<std::unique_ptr<X11Desktop>> connect(const std::string& display);
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // The root window's _NET_ACTIVE_WINDOW; none when unset or 0.
  std::optional<XWindowId> active_window();
  // The window's _NET_WM_PID; none when unset or 0.
  std::optional<std::uint32_t> window_pid(XWindowId window);

  // Asks the window manager to activate the window (as a pager would, source 2).
  Status activate(XWindowId window);

  // Test hook: sets the root window's _NET_ACTIVE_WINDOW, as a window manager would.
  Status set_active_window_for_test(XWindowId window);
  // Test hook: creates a small unmapped window carrying `pid` as its _NET_WM_PID.
  Result<XWindowId> create_window_for_test(std::uint32_t pid);

  struct Impl;

 private:
  explicit X11Desktop(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlu::platform::desktop
