/*
 * These tests drive the Escape shortcut requests, the monitor pass over a tracked game and the
 * monitor's wakeup, with fakes in place of the desktop. Shortcut requests go into a queue whose
 * tasks the test runs by hand, in whatever order it picks, except in one test that uses a real
 * worker thread. Monitor tests seed the overlay state and the fake process list first, call the
 * pass directly, then read the hides, events and diagnostic lines that were recorded. The
 * diagnostic sink is shared by the whole process, so the monitor fixture installs it on
 * construction and clears it on destruction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "app/dota_process_monitor.h"
#include "app/escape_shortcut.h"
#include "app/opening_hotkey.h"
#include "fakes.h"

namespace orlu::app {
namespace {

using testing::DesktopRecorder;
using testing::FakeShortcutService;
using testing::RecordingEvents;

// Posting only stores the task; nothing runs until a test calls an entry of tasks itself, so a
// later request can be made to run before an earlier one.
class CollectingQueue : public TaskQueue {
 public:
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  std::vector<std::function<void()>> tasks;
};

TEST(EscapeShortcut, RegistrationFollowsTheLatestRequestInAnyOrder) {
  struct Case {
    std::vector<bool> requests;
    bool registered_at_end;
  };
  const Case cases[] = {
      {{true, false, true}, true},
      {{true, false}, false},
      {{false, true, false}, false},
      {{true}, true},
  };
  for (const Case& c : cases) {
    // Indexes start sorted because next_permutation stops after the last ordering in sorted
    // sequence; from 0,1,2 it visits 6 orders, so three requests are replayed six times.
    std::vector<std::size_t> order(c.requests.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      order[i] = i;
    }
    do {
      // The service, queue and requests are rebuilt for each order, since recorded calls and
      // registrations would otherwise carry over and break the count of one call.
      FakeShortcutService service;
      CollectingQueue queue;
      EscapeShortcutRequests escape(service, queue);
      for (const bool request : c.requests) {
        escape.schedule(request);
      }
      // Each request must post exactly one task, even one that a later request replaces; the loop
      // below also relies on this when it indexes tasks.
      ASSERT_EQ(queue.tasks.size(), c.requests.size());
      for (const std::size_t i : order) {
        queue.tasks[i]();
      }
      // For requests true, false, true run in the order 2, 0, 1, the first task registers and the
      // two older ones must leave that registration alone.
      EXPECT_EQ(service.registered.count(escape_shortcut().identifier) == 1, c.registered_at_end);
      // Only the latest request acts.
      EXPECT_EQ(service.calls.size(), 1u);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(EscapeShortcut, GenerationsCountFromOneAndAPoisonedLockSkips) {
  FakeShortcutService service;
  CollectingQueue queue;
  EscapeShortcutRequests escape(service, queue);
  escape.schedule(true);
  EXPECT_EQ(escape.generation(), 1u);
  escape.poison_for_test();
  // The task was posted while the lock was still good, so this shows that the lock is checked when
  // the task runs, not only when it is scheduled.
  queue.tasks[0]();
  EXPECT_TRUE(service.calls.empty());
}

TEST(EscapeShortcut, SerialWorkerServesRequestsInOrder) {
  FakeShortcutService service;
  // Declared outside the block so that it outlives the worker; once the join at the end of the
  // block is done, the test reads it without a lock.
  std::vector<int> seen;
  {
    Result<std::unique_ptr<SerialWorker>> worker = SerialWorker::start("orlu-test-worker");
    ASSERT_TRUE(worker.ok()) << worker.error();
    EscapeShortcutRequests escape(service, **worker);
    escape.schedule(true);
    std::promise<void> done;
    (*worker)->post([&] { done.set_value(); });
    // The worker runs tasks in posting order, so once this one has run, the Escape task before it
    // has finished too, while escape is still alive.
    done.get_future().wait();
    for (int i = 0; i < 5; ++i) {
      (*worker)->post([&seen, i] { seen.push_back(i); });
    }
  }  // the worker finishes what was posted, then joins
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(service.calls, std::vector<std::string>{"register Escape"});
}

// Each pid asked about is kept, running or not, so a test can also prove that no probe took place.
class FakeProcesses : public ProcessProbe {
 public:
  bool is_running(std::uint32_t pid) override {
    probed.push_back(pid);
    return running.count(pid) != 0;
  }
  std::set<std::uint32_t> running;
  std::vector<std::uint32_t> probed;
};

// The hide callback and the diagnostic sink both capture this, so a world has to stay at the
// address where it was built.
struct MonitorWorld {
  MonitorWorld() {
    deps.hide = [this](std::string_view source) -> Status {
      // The attempt is recorded before the error is returned, so hides counts failed attempts as
      // well.
      hides.emplace_back(source);
      if (hide_error) {
        return error(*hide_error);
      }
      return {};
    };
    // The foreground member has already installed its own sink by now, as members are built before
    // this body runs; this call replaces it, so lines land in this world.
    set_diagnostic_sink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~MonitorWorld() { set_diagnostic_sink({}); }

  MainWindowOverGameGuard overlay;
  FakeProcesses processes;
  DesktopRecorder foreground;  // only its foreground query is used
  RecordingEvents events;
  // Declared after the objects it is built from, because members are initialized in declaration
  // order. The empty braces leave hide unset until the constructor body, and 1000 is the pid that
  // the "our own window" case puts in front.
  ProcessMonitorDeps deps{overlay, processes, foreground, events, {}, 1000};
  std::vector<std::string> hides;
  std::vector<std::string> lines;
  std::optional<std::string> hide_error;
};

TEST(DotaProcessMonitor, Passes) {
  struct Case {
    std::string name;
    MainWindowOverGameState state;
    std::set<std::uint32_t> running;
    std::optional<ForegroundProcess> foreground;
    std::vector<std::string> expected_hides;
    bool expect_reset;
    bool expect_forgotten;
  };
  // An ended game is one whose pid 4242 is missing from the running set. It asks for a hide even
  // when the window is already hidden, and the reason is "dota-exited" rather than
  // "foreground-changed" even with another program in front.
  const std::vector<Case> cases = {
      {"nothing tracked", {}, {}, ForegroundProcess{"code", 1, 5}, {}, false, false},
      {"game ended while hidden",
       {4242, 0x900, false, false},
       {},
       std::nullopt,
       {"dota-exited"},
       true,
       true},
      {"game ended while shown: no foreground test",
       {4242, 0x900, true, false},
       {},
       ForegroundProcess{"code", 1, 5},
       {"dota-exited"},
       true,
       true},
      {"game runs, another program in front",
       {4242, 0x900, true, false},
       {4242},
       ForegroundProcess{"code", 1, 5},
       {"foreground-changed"},
       false,
       false},
      {"game runs, the game in front",
       {4242, 0x900, true, false},
       {4242},
       ForegroundProcess{"dota2.exe", 0x900, 4242},
       {},
       false,
       false},
      {"game runs, our own window in front",
       {4242, 0x900, true, false},
       {4242},
       ForegroundProcess{"orlu", 0x500, 1000},
       {},
       false,
       false},
      {"game runs, no foreground information",
       {4242, 0x900, true, false},
       {4242},
       std::nullopt,
       {},
       false,
       false},
      {"hidden, other program in front",
       {4242, 0x900, false, false},
       {4242},
       ForegroundProcess{"code", 1, 5},
       {},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorWorld world;
    **world.overlay.lock() = c.state;
    world.processes.running = c.running;
    world.foreground.foreground = c.foreground;
    dota_process_monitor_pass(world.deps);
    EXPECT_EQ(world.hides, c.expected_hides);
    EXPECT_EQ(!world.events.events.empty(), c.expect_reset);
    if (c.expect_reset) {
      EXPECT_EQ(world.events.events[0].first, "match-reset");
      EXPECT_TRUE(world.events.events[0].second.is_null());
    }
    const MainWindowOverGameState after = **world.overlay.lock();
    // A state that never had a pid looks the same as a forgotten one, so "nothing tracked" passes
    // through the second half of the condition although it expects no forgetting.
    EXPECT_EQ(!after.dota_pid.has_value() && after.dota_window == 0,
              c.expect_forgotten || !c.state.dota_pid.has_value());
  }
}

// The first pass forgets the pid, so the second has nothing to probe: 4242 shows up once in probed
// and one event is emitted.
TEST(DotaProcessMonitor, AnEndedGameIsReportedOnce) {
  MonitorWorld world;
  **world.overlay.lock() = MainWindowOverGameState{4242, 0x900, false, false};
  dota_process_monitor_pass(world.deps);
  dota_process_monitor_pass(world.deps);
  EXPECT_EQ(world.events.events.size(), 1u);
  EXPECT_EQ(world.processes.probed, std::vector<std::uint32_t>{4242});
}

// A failed hide must leave the state marked as shown; otherwise the second pass would see a hidden
// window and not try again.
TEST(DotaProcessMonitor, FailedHideIsLoggedAndRetriedNextPass) {
  MonitorWorld world;
  world.hide_error = "overlay remains visible after SW_HIDE";
  **world.overlay.lock() = MainWindowOverGameState{4242, 0x900, true, false};
  world.processes.running = {4242};
  world.foreground.foreground = ForegroundProcess{"code", 1, 5};
  dota_process_monitor_pass(world.deps);
  dota_process_monitor_pass(world.deps);
  EXPECT_EQ(world.hides.size(), 2u);
  // Parentheses select the constructor taking a count and a value, giving two equal lines, one for
  // each failed pass.
  EXPECT_EQ(world.lines, std::vector<std::string>(
                             2,
                             "MONITOR action=hide result=error: overlay remains visible after "
                             "SW_HIDE"));
}

TEST(DotaProcessMonitor, PoisonedStateSkipsThePass) {
  MonitorWorld world;
  world.overlay.poison_for_test();
  dota_process_monitor_pass(world.deps);
  EXPECT_TRUE(world.processes.probed.empty());
  EXPECT_TRUE(world.hides.empty());
}

}  // namespace
}  // namespace orlu::app

namespace orlu::app {
namespace {

// Either a tracked pid or a shown window is enough for work, so a window still shown after its
// game was forgotten counts. A poisoned state reports none, even with both present.
TEST(DotaProcessMonitor, HasWorkOnlyWhileAGameIsTrackedOrTheWindowShownOverIt) {
  struct Case {
    const char* name;
    MainWindowOverGameState state;
    bool poisoned;
    bool has_work;
  };
  const Case cases[] = {
      {"nothing tracked", {}, false, false},
      {"a game tracked while hidden", {4242, 0x900, false, false}, false, true},
      {"shown over the game", {4242, 0x900, true, false}, false, true},
      {"shown over a game already forgotten", {std::nullopt, 0, true, false}, false, true},
      {"a poisoned state", {4242, 0x900, true, false}, true, false},
  };
  for (const Case& c : cases) {
    MainWindowOverGameGuard overlay;
    **overlay.lock() = c.state;
    // Poisoning comes after seeding, because the seeding itself goes through lock().
    if (c.poisoned)
      overlay.poison_for_test();
    EXPECT_EQ(monitor_has_work(overlay), c.has_work) << c.name;
  }
}

// A wake given before the monitor waits is kept, so the wait that follows returns at once; one
// given while it waits ends the wait. Either way it is taken by the wait.
TEST(MonitorWakeup, AWakeIsKeptUntilAWaitTakesIt) {
  MonitorWakeup wakeup;
  EXPECT_FALSE(wakeup.pending());
  wakeup.wake();
  // Two wakes before a wait do not add up: the single wait below takes both and leaves nothing
  // pending.
  wakeup.wake();
  EXPECT_TRUE(wakeup.pending());
  wakeup.wait();
  EXPECT_FALSE(wakeup.pending());

  std::promise<void> waited;
  std::thread monitor([&] {
    wakeup.wait();
    waited.set_value();
  });
  // No sleep is needed to order the threads: if this runs before the thread reaches its wait, the
  // wake is kept for it.
  wakeup.wake();
  waited.get_future().wait();
  monitor.join();
  EXPECT_FALSE(wakeup.pending());
}

}  // namespace
}  // namespace orlu::app
