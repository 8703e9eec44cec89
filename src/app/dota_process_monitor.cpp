/*
 * Polls the tracked game and the foreground program in the background and hides the main window
 * through the deps' hide callback. The thread looks at the shared overlay state, blocks on
 * MonitorWakeup when there is nothing to watch, then sleeps one interval and runs a pass. A pass
 * copies the state and releases the lock before acting, because the hide takes the same lock on
 * the main thread while the monitor waits for it.
 */
#include "app/dota_process_monitor.h"

#include <optional>
#include <string>
#include <thread>

#include "dota_installation/dota_process.h"
#include "platform/thread.h"
#include "support/diagnostics.h"
#include "support/events.generated.h"

namespace orlu::app {
namespace {

void hide_and_report(ProcessMonitorDeps& deps, std::string_view source) {
  if (Status hidden = deps.hide(source); !hidden) {
    write_diagnostic_line("MONITOR action=hide result=error: " + hidden.error());
  }
}

}  // namespace

void MonitorWakeup::wake() {
  {
    const std::lock_guard held(mutex_);
    pending_ = true;
  }
  woken_.notify_one();
}

void MonitorWakeup::wait() {
  std::unique_lock held(mutex_);
  // The predicate lets an earlier wake end the wait at once and ignores spurious returns; several
  // wakes before one wait count as one.
  woken_.wait(held, [this] { return pending_; });
  pending_ = false;
}

bool MonitorWakeup::pending() {
  const std::lock_guard held(mutex_);
  return pending_;
}

bool monitor_has_work(MainWindowOverGameGuard& overlay) {
  auto held = overlay.lock();
  return held && ((*held)->dota_pid.has_value() || (*held)->shown_over_dota);
}

void dota_process_monitor_pass(ProcessMonitorDeps& deps) {
  std::optional<std::uint32_t> game_pid;
  bool shown_over_dota = false;
  {
    auto held = deps.overlay.lock();
    if (!held) {
      return;
    }
    game_pid = (*held)->dota_pid;
    shown_over_dota = (*held)->shown_over_dota;
  }
  if (game_pid && !deps.processes.is_running(*game_pid)) {
    deps.events.emit(events::kMatchReset, nullptr);
    hide_and_report(deps, "dota-exited");
    // Runs even when the hide failed, so an ended game is announced once and not again on the next
    // pass.
    if (auto held = deps.overlay.lock()) {
      (*held)->dota_pid.reset();
      (*held)->dota_window = 0;
    }
    return;
  }
  if (shown_over_dota) {
    const std::optional<ForegroundProcess> foreground = deps.foreground.foreground_process();
    // An unknown foreground program hides nothing, and neither does this program or the game
    // itself.
    if (foreground && foreground->pid != deps.own_pid &&
        !dota::is_dota_process_name(foreground->image_name)) {
      hide_and_report(deps, "foreground-changed");
    }
  }
}

Status spawn_dota_process_monitor(std::shared_ptr<ProcessMonitorDeps> deps, MonitorWakeup& wakeup) {
  Result<platform::Thread> thread =
      platform::spawn_thread("orlu-dota-monitor", 0, [deps = std::move(deps), &wakeup] {
        for (;;) {
          if (!monitor_has_work(deps->overlay))
            wakeup.wait();
          std::this_thread::sleep_for(kMonitorInterval);
          dota_process_monitor_pass(*deps);
        }
      });
  if (!thread) {
    return error("failed to spawn thread: " + thread.error());
  }
  thread->detach();
  return {};
}

}  // namespace orlu::app
