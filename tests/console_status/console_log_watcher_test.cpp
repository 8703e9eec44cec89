// The watcher's pass as a state machine over a fake system: the probe schedule, the game
// found and lost, the installation and the path it gives, and the tracked match.
#include "console_status/console_log_watcher.h"

#include <gtest/gtest.h>

#include <functional>

#include "console_log_fake_system.h"

namespace orlu::console_status {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

std::vector<std::string> event_summary(std::vector<RecordedEvent> events) {
  Strings out;
  for (const RecordedEvent& e : events)
    out.push_back(e.name == "console-status" ? e.name + ":" + state_of(e) : e.name);
  return out;
}

MatchDetection detection(const char* source, std::optional<std::uint32_t> viewer,
                         std::uint64_t match_id) {
  MatchDetection d;
  d.source = source;
  d.viewer_dota_id = viewer;
  d.match_id = match_id;
  return d;
}

TEST(ConsoleWatcherTick, ProbeScheduleThreeMissesAndAReusedProcessId) {
  WatcherFixture f;
  struct Step {
    int at;  // seconds since the first pass
    std::function<void(WatcherFixture&)> change;
    int searches;  // process-list searches so far
    int quick_checks;
    bool running;
    Strings lines;
    Strings events;
  };
  const auto none = [](WatcherFixture&) {};
  const Step steps[] = {
      {0, none, 1, 0, false, {}, {"console-status:dota_not_running"}},
      {4, none, 1, 0, false, {}, {}},  // no process tracked: every 5 s
      {5, none, 2, 0, false, {}, {}},  // the same status is not sent again
      {6, [](WatcherFixture& w) { w.system.start_game(42, 1000); }, 2, 0, false, {}, {}},
      {10,
       none,
       3,
       0,
       true,
       {"dota_process_detected", "console_log_missing"},
       {"console-status:file_not_found"}},
      {11, none, 3, 0, true, {}, {}},  // a live process: every 2 s
      {12, none, 3, 1, true, {}, {}},  // the quick check alone
      {14,
       [](WatcherFixture& w) {
         // The game ended and another process took its ID: the start time tells them apart.
         w.system.stop_game();
         w.system.alive.insert({42, 2000});
         w.watcher.current_match_id = 777;
       },
       4,
       2,
       true,
       {},
       {}},                            // miss 1: still running, the log still followed
      {19, none, 5, 2, true, {}, {}},  // miss 2
      {24,
       none,
       6,
       2,
       false,
       {"dota_process_lost"},
       {"match-reset", "console-status:dota_not_running"}},
      {29,
       [](WatcherFixture& w) { w.system.start_game(43); },
       7,
       2,
       true,
       {"dota_process_detected"},
       {"console-status:file_not_found"}},
      {31, none, 7, 3, true, {}, {}},
      {33, [](WatcherFixture& w) { w.system.stop_game(); }, 8, 4, true, {}, {}},
      // Back before the third miss: taken up again without a new "dota_process_detected".
      {38, [](WatcherFixture& w) { w.system.start_game(44); }, 9, 4, true, {}, {}},
  };
  for (const Step& step : steps) {
    f.system.clock.set_steady_now(ConsoleLogWatcher::TimePoint{} + std::chrono::seconds(step.at));
    step.change(f);
    f.tick();
    const std::string at = "at " + std::to_string(step.at) + " s";
    EXPECT_EQ(f.system.process_searches, step.searches) << at;
    EXPECT_EQ(f.system.alive_checks, step.quick_checks) << at;
    EXPECT_EQ(f.watcher.dota_running, step.running) << at;
    EXPECT_EQ(f.diagnostics.take(), step.lines) << at;
    EXPECT_EQ(event_summary(f.events.take()), step.events) << at;
  }
  EXPECT_EQ(f.system.steam_searches, 1);  // the libraries are searched on the first probe only
  EXPECT_EQ(f.watcher.dota_pid, 44U);
}

TEST(ConsoleWatcherTick, InstallationFoundAndThePathItGives) {
  WatcherFixture f;
  const Path library_root = "/lib/steamapps/common/dota 2 beta";
  f.system.from_steam = installation_at(library_root);
  const std::string library_log = (library_root / "game" / "dota" / "console.log").string();

  f.tick();
  EXPECT_EQ(f.diagnostics.take(), Strings{"dota_install_detected"});
  EXPECT_EQ(f.watcher.log_path, library_log);
  EXPECT_EQ(f.watcher.dota_root, library_root);
  ASSERT_EQ(f.system.gsi_calls.size(), 1U);
  EXPECT_EQ(f.system.gsi_calls.back(), std::make_pair(std::optional<Path>(library_root), false));

  // A path set while the game is not running lasts until the next full probe.
  f.watcher.log_path = "/custom/console.log";
  f.system.from_steam.reset();
  f.system.advance(5);
  f.tick();
  EXPECT_EQ(f.watcher.log_path, library_log);
  EXPECT_TRUE(f.diagnostics.take().empty());  // already known: no second line

  // The game starts from another folder: its image path wins.
  const Path game_root = "/games/dota 2 beta";
  f.system.start_game(7, 1, game_root / "game/bin/linuxsteamrt64/dota2");
  f.system.from_image = installation_at(game_root, true);
  f.system.advance(5);
  f.tick();
  EXPECT_EQ(f.watcher.dota_root, game_root);
  EXPECT_EQ(f.watcher.log_path, (game_root / "game/dota/console.log").string());
  EXPECT_EQ(f.system.gsi_calls.back(), std::make_pair(std::optional<Path>(game_root), true));

  // While the live process is tracked only the quick check runs: a path set now stays.
  f.watcher.log_path = "/custom/console.log";
  f.system.advance(2);
  f.tick();
  EXPECT_EQ(f.watcher.log_path, "/custom/console.log");
  EXPECT_EQ(f.system.gsi_calls.back(), std::make_pair(std::optional<Path>(game_root), true));
}

TEST(OnMatchIdDetected, TransitionsViewerChangesAndRepeats) {
  WatcherFixture f;
  struct Step {
    const char* name;
    MatchDetection detection;
    std::optional<std::uint32_t> line_time;
    Strings lines;
    std::optional<nlohmann::json> event;  // "match-id-detected" payload
  };
  const std::vector<Step> steps = {
      {"first match",
       {"lobby_match_id", std::nullopt, 100},
       50,
       {"match_id_detected source=startup",
        "match_transition from_match_id=none to_match_id=100 reason=startup"},
       nlohmann::json{
           {"match_id", 100}, {"viewer_dota_id", nullptr}, {"source", "lobby_match_id"}}},
      {"same match without viewer: silent",
       {"lobby_match_id", std::nullopt, 100},
       60,
       {},
       std::nullopt},
      {"same match with a new viewer",
       {"spectate_match_id", 9, 100},
       std::nullopt,
       {"match_id_detected source=startup"},
       nlohmann::json{{"match_id", 100}, {"viewer_dota_id", 9}, {"source", "spectate_match_id"}}},
      {"same viewer again: silent", detection("lobby_match_id", 9, 100), 70, {}, std::nullopt},
      {"another match",
       {"connecting_match_id", std::nullopt, 200},
       80,
       {"match_id_detected source=startup",
        "match_transition from_match_id=100 to_match_id=200 reason=startup"},
       nlohmann::json{
           {"match_id", 200}, {"viewer_dota_id", nullptr}, {"source", "connecting_match_id"}}},
  };
  const std::optional<std::uint32_t> expected_times[] = {50, 60, std::nullopt, 70, 80};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    on_match_id_detected(f.watcher, f.events, step.detection, step.line_time, "startup");
    EXPECT_EQ(f.diagnostics.take(), step.lines) << step.name;
    const auto events = f.events.take();
    ASSERT_EQ(events.size(), step.event ? 1U : 0U) << step.name;
    if (step.event) {
      EXPECT_EQ(events[0].name, "match-id-detected");
      EXPECT_EQ(events[0].payload, *step.event) << step.name;
    }
    EXPECT_EQ(f.watcher.match_line_time, expected_times[i]) << step.name;
  }
  EXPECT_EQ(f.watcher.current_match_id, 200U);
  EXPECT_FALSE(f.watcher.current_viewer_dota_id);

  forget_match(f.watcher, f.events);
  EXPECT_EQ(event_summary(f.events.take()), Strings{"match-reset"});
  EXPECT_FALSE(f.watcher.current_match_id);
  forget_match(f.watcher, f.events);  // nothing tracked: no event
  EXPECT_TRUE(f.events.take().empty());
}

}  // namespace
}  // namespace orlu::console_status
