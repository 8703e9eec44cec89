// The foreground program on an EWMH desktop: the window manager's active window, the process
// that window names as its owner, and that process's image name from the process table.
#pragma once

#include "app/window_ops.h"
#include "platform/desktop/x11_desktop.h"
#include "platform/processes.h"

namespace orlu::desktop {

class EwmhForegroundQuery final : public app::ForegroundQuery {
 public:
  EwmhForegroundQuery(platform::desktop::X11Desktop& desktop, platform::ProcessTable& processes)
      : desktop_(desktop), processes_(processes) {}

  // None without an active window, without its _NET_WM_PID, or when the process cannot be
  // queried. Any thread.
  std::optional<app::ForegroundProcess> foreground_process() override;

 private:
  platform::desktop::X11Desktop& desktop_;
  platform::ProcessTable& processes_;
};

}  // namespace orlu::desktop
