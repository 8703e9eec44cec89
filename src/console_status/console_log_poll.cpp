#include "console_status/console_log_poll.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console_status/console_log_config.h"

namespace orlu::console_status {
namespace {

// The events of one pass, held back until its outcome is stored.
class HeldEvents final : public EventSink {
 public:
  void emit(std::string_view event, nlohmann::json payload) override {
    events_.emplace_back(std::string(event), std::move(payload));
  }
  void send_to(EventSink& sink) {
    for (auto& [event, payload] : events_)
      sink.emit(event, std::move(payload));
    events_.clear();
  }

 private:
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

}  // namespace

PollSleeper console_poll_sleeper() {
  return [](int periods) {
    std::this_thread::sleep_for(periods * kConsolePollPeriod);
    return true;
  };
}

int poll_periods_until_work(const ConsoleLogWatcher& watcher, ConsoleLogWatcher::TimePoint now) {
  // The longest probe interval is 5 s: ten periods always reach a probe.
  constexpr int kMostPeriods = 10;
  int periods = 1;
  while (periods < kMostPeriods && !pass_has_work(watcher, now + periods * kConsolePollPeriod))
    ++periods;
  return periods;
}

void console_watcher_pass(const ConsoleLogHost& host, ConsoleLogWatcherCell& cell) {
  // The pass reads files, asks about processes and writes the game's configuration on a copy,
  // so that the commands never wait for that I/O; the lock only guards copying the state out
  // and storing the outcome back.
  std::optional<ConsoleLogWatcher> work;
  if (auto lock = cell.lock()) {
    ConsoleLogWatcher& live = **lock;
    // The reader's buffers belong to the pass alone (no command reads them): they move, the
    // small rest is copied.
    PendingLine pending = std::move(live.pending_bytes);
    StatusParserState parser = std::move(live.status_parser);
    live.pending_bytes = {};
    live.status_parser = {};
    work = live;
    work->pending_bytes = std::move(pending);
    work->status_parser = std::move(parser);
  } else {
    return;
  }
  const std::uint64_t path_changes = work->path_changes;
  const std::uint64_t status_changes = work->status_changes;
  HeldEvents held;
  const ConsoleLogHost pass_host{host.system, held, host.environment, host.files,
                                 host.probe_request};
  try {
    console_watcher_tick(pass_host, *work);
  } catch (...) {
    // Rethrown while holding the lock, which poisons it: the commands then answer
    // "unavailable" instead of serving a watcher whose pass broke off.
    if (auto lock = cell.lock())
      throw;
    throw;
  }
  auto lock = cell.lock();
  if (!lock)
    return;
  ConsoleLogWatcher& live = **lock;
  // A path the page set meanwhile wins, as if it had come after the pass.
  if (live.path_changes != path_changes) {
    work->log_path = live.log_path;
    reset_reader(*work);
  }
  work->path_changes = live.path_changes;
  // A status the page stored meanwhile stays unless the pass found a newer one.
  if (work->status_changes == status_changes)
    work->last_status = live.last_status;
  work->status_changes = live.status_changes + (work->status_changes - status_changes);
  live = std::move(*work);
  held.send_to(host.events);
}

void run_console_poll_loop(const ConsoleLogHost& host, ConsoleLogWatcherCell& watcher,
                           const PollSleeper& sleep) {
  // A pass that throws poisons the watcher and ends the thread (its top writes the line).
  int periods = 1;
  while (sleep(periods)) {
    console_watcher_pass(host, watcher);
    const ConsoleLogWatcher::TimePoint now = host.system.steady_now();
    auto lock = watcher.lock();
    periods = lock ? poll_periods_until_work(**lock, now) : 1;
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
