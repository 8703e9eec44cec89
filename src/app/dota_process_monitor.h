// The game-process monitor: while a game is tracked or the main window is shown over it, every
// 350 ms it forgets a game that has ended (telling the page to drop its match) and hides the main
// window when another program comes to the foreground. With nothing to watch it sleeps until the
// hotkey show wakes it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/main_window_over_game_state.h"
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

// Wakes the monitor from its idle wait. A wake given while the monitor is not waiting is kept
// for its next wait, so none is lost between its look at the state and its wait.
class MonitorWakeup {
 public:
  // Any thread: something to watch may have appeared.
  void wake();
  // Monitor thread: returns once a wake was given (at once when one is kept), taking it.
  void wait();
  // Whether a wake is kept for the next wait.
  bool pending();

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool pending_ = false;
};

struct ProcessMonitorDeps {
  MainWindowOverGameGuard& overlay;
  ProcessProbe& processes;
  ForegroundQuery& foreground;
  EventSink& events;
  // hide_main_window with a source, carried out on the main thread; the monitor waits for it.
  std::function<Status(std::string_view source)> hide;
  std::uint32_t own_pid = 0;
};

// One pass of the monitor. Monitor thread; takes the MainWindowOverGameState lock only to read or
// write.
void dota_process_monitor_pass(ProcessMonitorDeps& deps);

// Whether a pass has anything to do: a game is tracked or the window is shown over it. A
// poisoned lock gives false, since nothing can be tracked through it any more.
bool monitor_has_work(MainWindowOverGameGuard& overlay);

// Starts the detached monitor thread, which lives for the process: it waits on `wakeup` while
// there is no work, else sleeps 350 ms and runs a pass. Fails with "failed to spawn thread".
Status spawn_dota_process_monitor(std::shared_ptr<ProcessMonitorDeps> deps, MonitorWakeup& wakeup);

}  // namespace orlu::app
