// Start of the console watcher and its poll thread.
#pragma once

#include <chrono>
#include <functional>

#include "console_status/console_log_watcher.h"
#include "platform/thread.h"
#include "support/result.h"

namespace orlu::console_status {

// The program's time between passes.
inline constexpr std::chrono::milliseconds kConsolePollPeriod{500};

// Waits one poll period (500 ms for the program); answering false ends the loop, which only
// tests do.
using PollSleeper = std::function<bool()>;

// The program's sleeper: 500 ms, for ever.
PollSleeper console_poll_sleeper();

// One pass of the poll thread: copies the watcher under its lock, runs the pass on the copy with
// the lock released (file reads of up to 16 MiB, process queries, the game's configuration),
// then stores the outcome under the lock and sends the pass's events. A path or status that a
// command set meanwhile is kept. Skipped when the lock is poisoned; a pass that throws poisons
// it and the exception goes on.
void console_watcher_pass(const ConsoleLogHost& host, ConsoleLogWatcherCell& cell);

// The poll loop: sleep, then one pass. Runs on the poll thread until `sleep` answers false or a
// pass throws.
void run_console_poll_loop(const ConsoleLogHost& host, ConsoleLogWatcherCell& watcher,
                           const PollSleeper& sleep);

// Sets the watcher's path from "console-log.json" (or the default path when the file is
// missing or invalid) and starts the poll thread. `host` and `watcher` must outlive the thread;
// the program detaches it, as it lives for the process. Called once, on the main thread.
Result<platform::Thread> start_console_watcher(const ConsoleLogHost& host,
                                               ConsoleLogWatcherCell& watcher,
                                               PollSleeper sleep = console_poll_sleeper());

}  // namespace orlu::console_status
