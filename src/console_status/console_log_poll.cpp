#include "console_status/console_log_poll.h"

#include <chrono>
#include <thread>

#include "console_status/console_log_config.h"

namespace orlu::console_status {

PollSleeper console_poll_sleeper() {
  return [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return true;
  };
}

void run_console_poll_loop(const ConsoleLogHost& host, ConsoleLogWatcherCell& watcher,
                           const PollSleeper& sleep) {
  while (sleep()) {
    try {
      // A pass that throws leaves the lock by the exception, which poisons it: later passes
      // and the commands then see "unavailable" instead of a half-changed watcher.
      if (auto lock = watcher.lock())
        console_watcher_tick(host, **lock);
    } catch (...) {
    }
  }
}

Result<platform::Thread> start_console_watcher(const ConsoleLogHost& host,
                                               ConsoleLogWatcherCell& watcher, PollSleeper sleep) {
  std::string path = load_console_log_path(host.environment, host.files)
                         .value_or(default_console_log_path(host.environment));
  if (auto lock = watcher.lock()) {
    (*lock)->log_path = std::move(path);
    reset_reader(**lock);
  }
  return platform::spawn_thread("orlu-console-log", 0, [&host, &watcher, sleep = std::move(sleep)] {
    run_console_poll_loop(host, watcher, sleep);
  });
}

}  // namespace orlu::console_status
