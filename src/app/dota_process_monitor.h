// The game-process monitor: every 350 ms it forgets a game that has ended (telling the page to
// drop its match) and hides the main window when another program comes to the foreground.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/overlay_state.h"
#include "app/window_ops.h"
#include "support/event_sink.h"
#include "support/result.h"

namespace orlu::app {

inline constexpr std::chrono::milliseconds kMonitorInterval{350};

class ProcessProbe {
 public:
  virtual ~ProcessProbe() = default;
  // Whether the process still runs. Any thread.
  virtual bool is_running(std::uint32_t pid) = 0;
};

struct ProcessMonitorDeps {
  OverlayStateGuard& overlay;
  ProcessProbe& processes;
  ForegroundQuery& foreground;
  EventSink& events;
  // hide_main_window with a source, carried out on the main thread; the monitor waits for it.
  std::function<Status(std::string_view source)> hide;
  std::uint32_t own_pid = 0;
};

// One pass of the monitor. Monitor thread; takes the OverlayState lock only to read or write.
void dota_process_monitor_pass(ProcessMonitorDeps& deps);

// Starts the detached monitor thread, which runs a pass after each sleep for the life of the
// process. Fails with "failed to spawn thread".
Status spawn_dota_process_monitor(std::shared_ptr<ProcessMonitorDeps> deps,
                                  std::function<void(std::chrono::milliseconds)> sleep);

}  // namespace orlu::app
