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

// Waits the given number of poll periods (500 ms each for the program); answering false ends the
// loop, which only tests do.
using PollSleeper = std::function<bool(int periods)>;

// The program's sleeper: the periods asked, for ever.
PollSleeper console_poll_sleeper();

// The periods until the first pass after `now` that has work, at least 1: one while the game
// counts as running, else as many as reach the next probe (the passes before it would do
// nothing), so the idle thread wakes for the probe alone instead of every period.
int poll_periods_until_work(const ConsoleLogWatcher& watcher, ConsoleLogWatcher::TimePoint now);

// One pass of the poll thread: copies the watcher under its lock, runs the pass on the copy with
// the lock released (file reads of up to 16 MiB, process queries, the game's configuration),
// then stores the outcome under the lock and sends the pass's events. A path or status that a
// command set meanwhile is kept. Skipped when the lock is poisoned; a pass that throws poisons
// it and the exception goes on.
void console_watcher_pass(const ConsoleLogHost& host, ConsoleLogWatcherCell& cell);

// The poll loop: sleep one period, then one pass; after each pass, sleep the periods until the
// next pass with work. Runs on the poll thread until `sleep` answers false or a pass throws.
void run_console_poll_loop(const ConsoleLogHost& host, ConsoleLogWatcherCell& watcher,
                           const PollSleeper& sleep);

// Sets the watcher's path from "console-log.json" (or the default path when the file is
// missing or invalid) and starts the poll thread. `host` and `watcher` must outlive the thread;
// the program detaches it, as it lives for the process. Called once, on the main thread.
Result<platform::Thread> start_console_watcher(const ConsoleLogHost& host,
                                               ConsoleLogWatcherCell& watcher,
                                               PollSleeper sleep = console_poll_sleeper());

}  // namespace orlu::console_status
