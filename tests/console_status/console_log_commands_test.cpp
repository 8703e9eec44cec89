/*
 * Runs the console-log commands and the poll loop against a scripted system, with real files in a
 * temporary folder. Commands and poll passes work on one watcher that sits in a cell behind a
 * lock; the host hands them the system, events, environment and files, which a test changes
 * between calls. Tests seed the watcher directly, call a command or run passes, then compare the
 * reply, the sent events, the stored file and the watcher's fields. Hooks that run inside the
 * fake's I/O stand for commands arriving in the middle of a pass.
 */
#include "console_status/console_log_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "console_log_fake_system.h"
#include "console_status/console_log_config.h"
#include "console_status/console_log_poll.h"
#include "testing/temp_dir.h"

namespace orlu::console_status {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::string read_all(const Path& path) {
  auto bytes = platform::real_file_system().read_file(path, 1 << 20);
  return bytes ? *bytes : "(unreadable: " + bytes.error() + ")";
}

struct CommandFixture {
  orlu::testing::TempDir dir;
  FakeWatcherSystem system;
  RecordingEvents events;
  MapEnvironment environment;
  orlu::testing::FaultyFileSystem files;
  ConsoleLogHost host{system, events, environment, files};
  ConsoleLogWatcherCell cell;
  Path config_file = dir.path() / "data" / "orlu" / "console-log.json";

  // The configuration folder is looked up through XDG_DATA_HOME, so this keeps stored settings
  // inside the temporary folder, at data/orlu/console-log.json. The first successful store creates
  // the folders.
  CommandFixture() { environment.values["XDG_DATA_HOME"] = (dir.path() / "data").string(); }
  // The guard from lock() is a temporary, so the lock is released again before the caller uses the
  // reference. That fits only while no other thread runs passes: tests that start one join it
  // before they look here.
  ConsoleLogWatcher& state() { return **cell.lock(); }
};

TEST(ConsoleLogCommands, EveryCommandFailsOnAPoisonedWatcher) {
  CommandFixture f;
  f.cell.poison_for_test();
  const std::function<Result<nlohmann::json>()> commands[] = {
      [&] { return read_console_log_config(f.cell); },
      [&] { return apply_console_log_path("/x/console.log", f.host, f.cell); },
      [&] { return console_status_snapshot(f.cell); },
      [&] { return current_match_context(f.cell); },
      [&] { return reread_console_status(f.host, f.cell); },
  };
  for (const auto& command : commands) {
    const auto result = command();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "console watcher unavailable");
  }
  // The path was stored before the lock was found poisoned.
  EXPECT_EQ(read_all(f.config_file), "{\n  \"path\": \"/x/console.log\"\n}");
}

TEST(ApplyConsoleLogPath, StoresTheTrimmedPathAndPointsTheWatcherAtIt) {
  CommandFixture f;
  {
    ConsoleLogWatcher& w = f.state();
    w.current_match_id = 5;
    w.read_offset = 99;
    w.tail_scanned = true;
  }
  // The no-break space counts as blank too, so trimming leaves nothing and the command refuses
  // before it writes a file.
  EXPECT_EQ(apply_console_log_path(" \t\u00a0 ", f.host, f.cell).error(),
            "Путь к console.log не может быть пустым");
  EXPECT_FALSE(fs::exists(f.config_file));

  // Blanks at both ends go, while quotes and backslashes inside the path stay. In the stored JSON
  // each of them gains a backslash: D:\Games\"dota" is written as D:\\Games\\\"dota\".
  const auto reply = apply_console_log_path("  D:\\Games\\\"dota\"\\console.log\n", f.host, f.cell);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, (nlohmann::json{{"path", "D:\\Games\\\"dota\"\\console.log"}}));
  EXPECT_EQ(read_all(f.config_file),
            "{\n  \"path\": \"D:\\\\Games\\\\\\\"dota\\\"\\\\console.log\"\n}");
  EXPECT_EQ(*read_console_log_config(f.cell), *reply);
  {
    ConsoleLogWatcher& w = f.state();
    EXPECT_EQ(w.read_offset, 0U);
    EXPECT_FALSE(w.tail_scanned);
    EXPECT_EQ(w.current_match_id, 5U);  // the tracked match stays
  }
  // The unchanged last status is sent anyway.
  ASSERT_EQ(f.events.events.size(), 1U);
  EXPECT_EQ(f.events.events[0].name, "console-status");
  EXPECT_EQ(f.events.events[0].payload.at("message"), "Ожидание команды status");
  EXPECT_EQ(load_console_log_path(f.environment, f.files), "D:\\Games\\\"dota\"\\console.log");
}

TEST(ApplyConsoleLogPath, AFailedWriteKeepsTheOldSettingAndTheWatcher) {
  CommandFixture f;
  ASSERT_TRUE(apply_console_log_path("/old/console.log", f.host, f.cell).ok());
  // Storing goes through a folder check, a new file and a rename over the old one, so a failure at
  // each of the three must leave the old file whole. create_directories fails here although the
  // folder exists, so the store calls it each time.
  for (const orlu::testing::FileOp op :
       {orlu::testing::FileOp::write_new, orlu::testing::FileOp::rename,
        orlu::testing::FileOp::create_directories}) {
    f.files.failing = {op};
    const auto reply = apply_console_log_path("/new/console.log", f.host, f.cell);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "injected failure");
    EXPECT_EQ(read_all(f.config_file), "{\n  \"path\": \"/old/console.log\"\n}");
    EXPECT_EQ(f.state().log_path, "/old/console.log");
    std::size_t files_in_folder = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(f.config_file.parent_path()))
      ++files_in_folder;
    EXPECT_EQ(files_in_folder, 1U);  // no temporary file left behind
  }
  f.files.failing.clear();
  // With the injected failures gone and neither XDG_DATA_HOME nor a home folder set, the error
  // that is left comes from having no folder to store in.
  f.environment.values.clear();
  EXPECT_EQ(apply_console_log_path("/new/console.log", f.host, f.cell).error(),
            "application data directory unavailable");
}

TEST(CurrentMatchContextCommand, NullOrTheTrackedMatchWithSourceSnapshot) {
  CommandFixture f;
  EXPECT_EQ(*current_match_context(f.cell), nullptr);
  // The ID is above 4294967295, so it would be cut short if it passed through 32 bits on its way
  // into the JSON.
  f.state().current_match_id = 8000000001;
  EXPECT_EQ(*current_match_context(f.cell),
            (nlohmann::json{
                {"match_id", 8000000001}, {"viewer_dota_id", nullptr}, {"source", "snapshot"}}));
  f.state().current_viewer_dota_id = 77;
  EXPECT_EQ(current_match_context(f.cell)->at("viewer_dota_id"), 77);
  // The snapshot's match_id is still null although a match is tracked: it belongs to the last
  // status read, not to current_match_id.
  EXPECT_EQ(*console_status_snapshot(f.cell),
            (nlohmann::json{{"state", "waiting"},
                            {"players", nlohmann::json::array()},
                            {"status_players", nlohmann::json::array()},
                            {"match_id", nullptr},
                            {"game_mode", nullptr},
                            {"game_state", nullptr},
                            {"message", "Ожидание команды status"}}));
}

const char* const kBlockOne =
    "Lobby MatchID: 11\nGameMode: ranked\n---------players--------\n"
    "  id time ping loss state rate name\n2 00:10 30 0 active 1 'Alpha'\n#end\n";
// Unlike the first block, this one has CRLF line ends, no column header and an upper-case end
// mark, and must parse just as well.
const char* const kBlockTwo =
    "Lobby MatchID: 22\r\nGameState: playing\r\n---------players--------\r\n"
    "3 00:10 30 0 active 1 'Beta'\r\n4 00:11 30 0 active 1 'Gamma'\r\n#END\r\n";

TEST(RereadConsoleStatus, AnswersTheLastCompleteBlockAndAlwaysEmitsIt) {
  CommandFixture f;
  const Path log = f.dir.path() / "console.log";
  f.state().log_path = log.string();
  // With 20 MiB of filler the 16 MiB window starts inside the filler. A newline after it ends the
  // cut line and keeps kBlockTwo whole; without one, the filler and "Lobby MatchID: 22" are a
  // single line, which is dropped, so match_id is null while both players are found.
  const std::string big_gap(20 * 1024 * 1024, 'z');  // pushes the first block out of the window
  struct Case {
    const char* name;
    std::string content;
    std::string state;
    std::string message;
    nlohmann::json players;
    nlohmann::json match_id;
  };
  const Case cases[] = {
      {"two blocks: the second",
       std::string(kBlockOne) + kBlockTwo,
       "found",
       "Найдено игроков: 2",
       {"Beta", "Gamma"},
       22},
      {"the last block unfinished: the last complete one",
       std::string(kBlockOne) + "---------players--------\n5 00:10 30 0 active 1 'Delta'\n",
       "found",
       "Найдено игроков: 1",
       {"Alpha"},
       11},
      {"no complete block: waiting, though the status said found before",
       "---------players--------\n", "waiting", "Ожидание команды status", nlohmann::json::array(),
       nullptr},
      {"a huge log: only its last 16 MiB are read",
       std::string(kBlockOne) + big_gap + "\n" + kBlockTwo,
       "found",
       "Найдено игроков: 2",
       {"Beta", "Gamma"},
       22},
      {"the line the window cuts through is dropped: here the match ID line",
       std::string(kBlockOne) + big_gap + kBlockTwo,
       "found",
       "Найдено игроков: 2",
       {"Beta", "Gamma"},
       nullptr},
  };
  // The fixture is shared, so the order of the cases counts: the third must turn the status found
  // that the second left back into waiting.
  for (const Case& c : cases) {
    { std::ofstream(log, std::ios::binary | std::ios::trunc) << c.content; }
    f.events.take();
    const auto reply = reread_console_status(f.host, f.cell);
    ASSERT_TRUE(reply.ok()) << c.name;
    EXPECT_EQ(reply->at("state"), c.state) << c.name;
    EXPECT_EQ(reply->at("message"), c.message) << c.name;
    EXPECT_EQ(reply->at("players"), c.players) << c.name;
    EXPECT_EQ(reply->at("match_id"), c.match_id) << c.name;
    const auto events = f.events.take();
    ASSERT_EQ(events.size(), 1U) << c.name;
    EXPECT_EQ(events[0].payload, *reply) << c.name;
    EXPECT_EQ(*console_status_snapshot(f.cell), *reply) << c.name;
  }
  // Twice in a row: emitted twice with the same snapshot.
  (void)reread_console_status(f.host, f.cell);
  (void)reread_console_status(f.host, f.cell);
  const auto twice = f.events.take();
  ASSERT_EQ(twice.size(), 2U);
  EXPECT_EQ(twice[0].payload, twice[1].payload);
}

TEST(RereadConsoleStatus, MissingFilesPipesAndDevicesNeitherHangNorFail) {
  CommandFixture f;
  const Path fifo = f.dir.path() / "fifo";
  // Nobody opens this pipe for writing, so a plain blocking open for reading would wait forever
  // and hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    Path path;
    std::string state;
  };
  // /dev/zero never ends, so reading to the end is no option there either. Only a missing file has
  // its own state; the pipe, the device and the folder count as errors.
  const Case cases[] = {
      {f.dir.path() / "missing" / "console.log", "file_not_found"},
      {fifo, "error"},
      {"/dev/zero", "error"},
      {f.dir.path(), "error"},
  };
  for (const Case& c : cases) {
    f.state().log_path = c.path.string();
    f.events.take();
    const auto reply = reread_console_status(f.host, f.cell);
    ASSERT_TRUE(reply.ok()) << c.path;
    EXPECT_EQ(reply->at("state"), c.state) << c.path;
    EXPECT_EQ(f.events.take().size(), 1U) << c.path;
    if (c.state == "file_not_found")
      EXPECT_EQ(reply->at("message"), "Не найден console.log");
    else
      EXPECT_EQ(reply->at("message").get<std::string>().rfind("Ошибка чтения console.log: ", 0), 0U)
          << c.path;
  }
}

TEST(ParseConsoleLogConfig, OnlyAPathObjectOrAOneTextArray) {
  struct Case {
    const char* bytes;
    std::optional<std::string> path;
  };
  // Other members are ignored, even a nested object that repeats path, but a second path at the
  // top level makes the whole text invalid. The value is not trimmed, as " /c " shows. A byte
  // order mark, bytes that are not UTF-8 and text after the value are refused too.
  const Case cases[] = {
      {"{\n  \"path\": \"C:\\\\Games\\\\console.log\"\n}", "C:\\Games\\console.log"},
      {" {\"path\": \"/a\", \"other\": 1} \n", "/a"},
      {"[\"/b\"]", "/b"},
      {"{\"nested\": {\"path\": 1, \"path\": 2}, \"path\": \" /c \"}", " /c "},
      {"{\"path\": 5}", std::nullopt},
      {"{\"path\": \"/a\", \"path\": \"/b\"}", std::nullopt},
      {"{}", std::nullopt},
      {"[\"/a\", \"/b\"]", std::nullopt},
      {"\"/a\"", std::nullopt},
      {"not json", std::nullopt},
      {"{\"path\": \"/a\"} trailing", std::nullopt},
      {"\xEF\xBB\xBF{\"path\": \"/a\"}", std::nullopt},
      {"{\"path\": \"/\xff\"}", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_console_log_config(c.bytes), c.path) << c.bytes;
}

TEST(StartConsoleWatcher, TakesTheStoredPathOrTheDefaultAndRunsPasses) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string expected;
  };
  const Case cases[] = {
      {"no configuration file", std::nullopt,
       "/home/u/.steam/steam/steamapps/common/dota 2 beta/"
       "game/dota/console.log"},
      {"a stored path, used unchanged", "{\"path\": \" /mine/console.log\"}", " /mine/console.log"},
      {"an invalid file", "{\"path\": 5}",
       "/home/u/.steam/steam/steamapps/common/dota 2 beta/game/dota/console.log"},
  };
  for (const Case& c : cases) {
    CommandFixture f;
    f.environment.values["HOME"] = "/home/u";
    if (c.file) {
      fs::create_directories(f.config_file.parent_path());
      std::ofstream(f.config_file) << *c.file;
    }
    int passes = 0;
    // The loop calls this before each pass and stops on false: it answers true for 1, 2 and 3 and
    // false on the fourth call, which makes three passes.
    auto thread = start_console_watcher(f.host, f.cell, [&passes](int) { return ++passes <= 3; });
    ASSERT_TRUE(thread.ok()) << c.name;
    // The thread uses the fixture and passes by reference, so it has to end before they are read
    // or go out of scope.
    thread->join();
    EXPECT_EQ(f.state().log_path, c.expected) << c.name;
    // The fake clock stands still, so the next probe never comes due.
    EXPECT_EQ(f.system.process_searches, 1) << c.name;  // three passes, one probe
  }
  // Without a home folder the default is the Windows one.
  MapEnvironment bare;
  EXPECT_EQ(default_console_log_path(bare), std::string(kWindowsDefaultConsoleLogPath));
}

TEST(RunConsolePollLoop, PassesWithAPoisonedLockAreSkipped) {
  CommandFixture f;
  f.cell.poison_for_test();
  int passes = 0;
  run_console_poll_loop(f.host, f.cell, [&passes](int) { return ++passes <= 3; });
  EXPECT_EQ(f.system.process_searches, 0);
}

// A game that runs with its console log in the fixture's folder.
void run_game_with_log(CommandFixture& f, const std::string& content) {
  const Path root = f.dir.path() / "dota 2 beta";
  fs::create_directories(root / "game" / "dota");
  std::ofstream(root / "game" / "dota" / "console.log", std::ios::binary) << content;
  f.system.start_game(42);
  f.system.from_steam = installation_at(root);
}

void one_pass(CommandFixture& f) {
  int passes = 0;
  run_console_poll_loop(f.host, f.cell, [&passes](int) { return ++passes <= 1; });
}

// The poll thread over 16 s of the fake clock: the periods each wait asked for, and when the
// process searches of the full probes ran. While the game does not run, the thread wakes only
// for the probe, at the times a wake-up every period would probe; once it runs, every period.
TEST(RunConsolePollLoop, WaitsForTheNextProbeWhileTheGameDoesNotRun) {
  // One period is 500 ms and the loop ends once 16000 ms are passed: 33 waits of one period reach
  // 16500 ms.
  const std::vector<int> every_period(33, 1);
  // One period brings the clock to 500 ms and ten more to 5500 ms, where the probe finds the game
  // started at 3000 ms. From there 22 single periods reach 16500 ms.
  std::vector<int> started_later = {1, 10};
  started_later.insert(started_later.end(), 22, 1);
  struct Case {
    const char* name;
    std::optional<int> game_from_ms;
    std::vector<int> waits;
    // A full probe comes every 5000 ms until it finds the game; after that no further process
    // search is made in this span.
    std::vector<int> probe_ms;
  } cases[] = {
      {"no game", std::nullopt, {1, 10, 10, 10, 10}, {500, 5500, 10500, 15500}},
      {"game running", 0, every_period, {500}},
      {"game started at 3 s", 3000, started_later, {500, 5500}},
  };
  for (const Case& c : cases) {
    CommandFixture f;
    const auto start = f.system.steady_now();
    const auto elapsed_ms = [&] {
      return static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(f.system.steady_now() - start)
              .count());
    };
    bool game_started = false;
    std::vector<int> waits;
    std::vector<int> probe_ms;
    int searches = 0;
    f.system.during_io = [&] {
      // during_io also runs for configuration checks and file reads, so only a raised search count
      // is taken as a probe. The fake raises the count before it calls the hook.
      if (f.system.process_searches != searches) {
        searches = f.system.process_searches;
        probe_ms.push_back(elapsed_ms());
      }
    };
    run_console_poll_loop(f.host, f.cell, [&](int periods) {
      waits.push_back(periods);
      // The callback stands in for the sleep: it moves the clock by what the loop asked for, so
      // the game can only start at a wake-up. Started before the return, it is there for the pass
      // that follows.
      f.system.clock.advance(periods * kConsolePollPeriod);
      if (c.game_from_ms && !game_started && elapsed_ms() >= *c.game_from_ms) {
        run_game_with_log(f, "");
        game_started = true;
      }
      return elapsed_ms() <= 16000;
    });
    EXPECT_EQ(waits, c.waits) << c.name;
    EXPECT_EQ(probe_ms, c.probe_ms) << c.name;
  }
}

TEST(ConsolePollPass, RunsItsIoWithTheLockReleasedSoCommandsAnswerMeanwhile) {
  CommandFixture f;
  run_game_with_log(f, std::string(kBlockOne));
  std::vector<bool> lock_free;
  f.system.during_io = [&] {
    lock_free.push_back(f.cell.try_lock().has_value());
    EXPECT_TRUE(console_status_snapshot(f.cell).ok());
    EXPECT_TRUE(current_match_context(f.cell).ok());
    EXPECT_TRUE(read_console_log_config(f.cell).ok());
  };
  one_pass(f);
  // The probe's process search, the configuration check and the start-up scan's read.
  EXPECT_EQ(lock_free, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(f.state().tail_scanned);
  EXPECT_EQ(f.events.names().back(), "console-status");
}

TEST(ConsolePollPass, ALineSplitAcrossPassesIsRecognisedOnceAfterItsSecondHalf) {
  CommandFixture f;
  run_game_with_log(f, "");
  const Path log = f.dir.path() / "dota 2 beta" / "game" / "dota" / "console.log";
  one_pass(f);  // the start-up scan
  std::ofstream(log, std::ios::binary | std::ios::app) << "06/15 12:00:05 Lobby Mat";
  // Two steps of one second stay below the five seconds after which a recovery scan reads the tail
  // again, so the halves have to be joined from two increments.
  f.system.advance(1);
  one_pass(f);
  EXPECT_FALSE(f.state().current_match_id);
  std::ofstream(log, std::ios::binary | std::ios::app) << "chID: 5550002\n";
  f.system.advance(1);
  one_pass(f);
  EXPECT_EQ(f.state().current_match_id, 5550002U);
  EXPECT_EQ(f.events.names().back(), "match-id-detected");
}

TEST(ConsolePollPass, APathSetDuringThePassWinsAndResetsTheReader) {
  CommandFixture f;
  run_game_with_log(f, std::string(kBlockOne));
  bool set = false;
  f.system.during_io = [&] {
    // The hook runs at each I/O of the pass; the path is to be set once, at the first, while the
    // pass still has its results to hand in.
    if (!set) {
      set = true;
      ASSERT_TRUE(apply_console_log_path("/mine/console.log", f.host, f.cell).ok());
    }
  };
  one_pass(f);
  const ConsoleLogWatcher& w = f.state();
  EXPECT_EQ(w.log_path, "/mine/console.log");
  // The pass also found an installation with its own log, but nothing it learnt of that file may
  // overwrite the reset reader: an offset into one file means nothing in another.
  EXPECT_FALSE(w.tail_scanned);
  EXPECT_EQ(w.read_offset, 0U);
  EXPECT_TRUE(w.dota_running);  // what the pass learnt of the game stays
  EXPECT_EQ(*read_console_log_config(f.cell), (nlohmann::json{{"path", "/mine/console.log"}}));
}

TEST(ConsolePollPass, AStatusStoredDuringThePassStaysUnlessThePassFindsANewerOne) {
  for (const bool pass_changes_status : {false, true}) {
    SCOPED_TRACE(pass_changes_status ? "the pass finds a status" : "the pass finds none");
    CommandFixture f;
    const Path log = f.dir.path() / "reread.log";
    std::ofstream(log, std::ios::binary) << kBlockTwo;
    f.state().log_path = log.string();
    if (pass_changes_status) {
      f.system.stop_game();  // the probe then reports "dota_not_running"
    } else {
      // The same status as the probe would report, so the pass has nothing new and must leave the
      // one stored by the reread.
      f.state().last_status =
          plain_snapshot(ConsoleReadState::dota_not_running, kDotaNotRunningMessage);
    }
    f.system.during_io = [&] {
      f.system.during_io = nullptr;
      ASSERT_TRUE(reread_console_status(f.host, f.cell).ok());
    };
    one_pass(f);
    const std::string expected = pass_changes_status ? "dota_not_running" : "found";
    EXPECT_EQ(console_status_snapshot(f.cell)->at("state"), expected);
    // The page's last event tells the same state as the watcher.
    EXPECT_EQ(f.events.events.back().payload.at("state"), expected);
  }
}

TEST(ConsolePollPass, APassThatThrowsPoisonsTheWatcherAndEndsTheLoop) {
  CommandFixture f;
  f.system.during_io = [] { throw std::runtime_error("broken"); };
  int passes = 0;
  EXPECT_THROW(run_console_poll_loop(f.host, f.cell, [&passes](int) { return ++passes <= 3; }),
               std::runtime_error);
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(f.cell.poisoned());
  EXPECT_EQ(console_status_snapshot(f.cell).error(), "console watcher unavailable");
}

TEST(StartConsoleWatcher, APipeInPlaceOfTheConfigurationFileGivesTheDefaultPath) {
  CommandFixture f;
  f.environment.values["HOME"] = "/home/u";
  fs::create_directories(f.config_file.parent_path());
  ASSERT_EQ(::mkfifo(f.config_file.c_str(), 0600), 0);
  // A pipe gives no path instead of waiting for a writer, so the start falls back to the default
  // as it does for a missing file.
  EXPECT_EQ(load_console_log_path(f.environment, f.files), std::nullopt);
  int passes = 0;
  auto thread = start_console_watcher(f.host, f.cell, [&passes](int) { return ++passes <= 1; });
  ASSERT_TRUE(thread.ok());
  thread->join();
  EXPECT_EQ(f.state().log_path, default_console_log_path(f.environment));
}

}  // namespace
}  // namespace orlu::console_status
