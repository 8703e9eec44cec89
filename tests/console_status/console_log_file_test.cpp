// The watcher following a real log file in a temporary folder, with the game process and the
// clocks faked: start-up scan, appended lines, truncation, replacement and loss of the file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "console_log_fake_system.h"
#include "console_status/console_log_watcher.h"
#include "testing/temp_dir.h"

namespace orlu::console_status {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Shortens each event to a string that a step can list. A console-status event is told by its
// state and message; player names and other fields of the payload are not compared.
Strings event_summary(const std::vector<RecordedEvent>& events) {
  Strings out;
  for (const RecordedEvent& e : events) {
    if (e.name == "console-status")
      out.push_back(e.name + ":" + state_of(e) + ":" + e.payload.at("message").get<std::string>());
    else if (e.name == "match-id-detected")
      out.push_back(e.name + ":" + std::to_string(e.payload.at("match_id").get<std::uint64_t>()));
    else
      out.push_back(e.name);
  }
  return out;
}

class LogFile {
 public:
  explicit LogFile(Path path) : path_(std::move(path)) {}
  // Each write opens and closes the file, so its bytes are there for the next tick, and creates
  // the file when it is missing.
  void append(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::app) << bytes;
  }
  // Truncating keeps the same inode, so the watcher meets a file that shrank, not a new one.
  void replace_content(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  }
  const Path& path() const { return path_; }

 private:
  Path path_;
};

struct FileFixture : WatcherFixture {
  orlu::testing::TempDir dir;
  LogFile log{dir.path() / "console.log"};

  // The fake knows no installation, so the watcher stays with the path set here. The local time is
  // a minute after the log lines dated 12:00.
  FileFixture() {
    system.start_game(42);
    system.local = {2025, 6, 15, 12, 1, 0};
    watcher.log_path = log.path().string();
  }
};

struct Step {
  const char* name;
  std::function<void(FileFixture&)> change;
  Strings lines;
  Strings events;
};

// Both lists must match whole, and take() empties them, so a step answers for its own tick alone.
// The steps share one fixture: each starts from what the one before left.
void run(FileFixture& f, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    step.change(f);
    f.tick();
    EXPECT_EQ(f.diagnostics.take(), step.lines) << step.name;
    EXPECT_EQ(event_summary(f.events.take()), step.events) << step.name;
  }
}

// Names the match that is tracked already, so it must raise no new match event. The line with BOT
// in the time column is not counted, which leaves one player.
const std::string kStatusBlock =
    "06/15 12:00:06 [Client] Lobby MatchID: 5550002\r\n"
    "06/15 12:00:06 ---------players--------\r\n"
    "06/15 12:00:06   id     time ping loss      state   rate adr name\r\n"
    "06/15 12:00:06 65280 00:10   30    0     active 786432 loopback 'Alpha Beta'\r\n"
    "06/15 12:00:06 65281 BOT   30    0     active 786432 loopback 'Bot Line'\r\n"
    "06/15 12:00:06 #end\r\n";

TEST(ConsoleLogFile, StartupScanAppendedLinesTruncationAndReplacement) {
  FileFixture f;
  const auto nothing = [](FileFixture&) {};
  fs::path kept;
  run(f,
      {
          {"the log is missing while the game runs",
           nothing,
           {"dota_process_detected", "console_log_missing"},
           {"console-status:file_not_found:Не найден console.log"}},
          {"still missing: said once", nothing, {}, {}},
          {"the log appears: start-up scan finds the match",
           [](FileFixture& w) {
             w.log.append(
                 "06/15 11:58:00 [Client] unrelated\n"
                 "06/15 12:00:00 [Client] Lobby MatchID: 5550001 Player AccountID 77\n");
           },
           {"console_log_detected", "match_id_detected source=startup",
            "match_transition from_match_id=none to_match_id=5550001 reason=startup"},
           {"match-id-detected:5550001", "console-status:waiting:Ожидание матча"}},
          {"the first half of a line",
           [](FileFixture& w) { w.log.append("06/15 12:00:05 Lobby Mat"); },
           {},
           {}},
          {"its second half with CRLF: recognised once",
           [](FileFixture& w) { w.log.append("chID: 5550002\r\n"); },
           {"match_id_detected source=incremental",
            "match_transition from_match_id=5550001 to_match_id=5550002 reason=incremental"},
           {"match-id-detected:5550002"}},
          {"no growth: nothing", nothing, {}, {}},
          {"a status block with CRLF line ends",
           [](FileFixture& w) { w.log.append(kStatusBlock); },
           {},
           {"console-status:found:Найдено игроков: 1"}},
          {"cut below the read position: truncated",
           [](FileFixture& w) { w.log.replace_content("06/15 12:00:07 short\n"); },
           {"console_log_truncated"},
           {"match-reset", "console-status:waiting:Ожидание матча"}},
          {"a new match appended after the truncation",
           [](FileFixture& w) { w.log.append("06/15 12:00:08 connecting to MatchID 5550003\n"); },
           {"match_id_detected source=incremental",
            "match_transition from_match_id=none to_match_id=5550003 reason=incremental"},
           {"match-id-detected:5550003"}},
          {"deleted and created anew (the game restarted): reopened",
           [&kept](FileFixture& w) {
             kept = w.dir.path() / "old console.log";
             fs::create_hard_link(w.log.path(), kept);  // keeps the old inode in use
             fs::remove(w.log.path());
             // The new file has 201 + 38 = 239 bytes, more than the 21 + 45 = 66 read so far of
             // the old one. Its size alone would pass for growth, so the watcher has to notice
             // that it is another file, drop the match and scan from scratch.
             w.log.append(std::string(200, '#') + "\n06/15 12:00:20 Lobby MatchID: 5550004\n");
           },
           {"console_log_reopened", "match_id_detected source=startup",
            "match_transition from_match_id=none to_match_id=5550004 reason=startup"},
           {"match-reset", "match-id-detected:5550004"}},
          {"the log disappears: lost",
           [](FileFixture& w) { fs::remove(w.log.path()); },
           {"console_log_lost", "console_log_missing"},
           {"match-reset", "console-status:file_not_found:Не найден console.log"}},
      });
  EXPECT_FALSE(f.watcher.current_match_id);
}

TEST(ConsoleLogFile, RecoveryScanSwitchesToAMatchNamedAfterTheTrackedOne) {
  FileFixture f;
  f.log.append("06/15 12:00:00 Lobby MatchID: 111\n");
  f.tick();
  ASSERT_EQ(f.watcher.current_match_id, 111U);
  f.diagnostics.take();
  f.events.take();

  // The tracked match named again within 5 s: no recovery scan yet, the increment is silent.
  f.log.append("06/15 12:00:03 Lobby MatchID: 111\n");
  f.system.advance(4);
  f.tick();
  EXPECT_TRUE(f.diagnostics.take().empty());

  // Five seconds after the start-up scan the recovery scan runs before the increment.
  f.log.append("06/15 12:00:10 Lobby MatchID: 222\n");
  f.system.advance(1);
  f.tick();
  // The increment that follows names 222 again, which is tracked by now, so it adds no line and no
  // event.
  EXPECT_EQ(f.diagnostics.take(),
            (Strings{"match_id_detected source=recovery",
                     "match_transition from_match_id=111 to_match_id=222 reason=recovery",
                     "match_recovery_reconciled"}));
  EXPECT_EQ(event_summary(f.events.take()), Strings{"match-id-detected:222"});
}

TEST(ConsoleLogFile, StartupScanKeepsToItsWindowAndTheLocalCalendar) {
  struct Case {
    const char* name;
    std::string before;  // bytes before the match line
    platform::LocalDateTime local;
    std::string match_line;
    bool found;
  };
  // As long as the scan window, so with the newline after it, it pushes all text before it out of
  // the window.
  const std::string big(kStartupScanBytes, 'x');
  // The line is 34 bytes, and the filler after it N - 35 plus a newline, N being the window size.
  // So the window starts exactly at the line's date, and the rest looks like a full line though
  // ten more bytes of it come before the window.
  const std::string cut_line = "06/15 12:00:00 Lobby MatchID: 333\n";
  const Case cases[] = {
      {"a match line beyond the 16 MiB window is not seen",
       "06/15 12:00:00 Lobby MatchID: 111\n" + big + "\n",
       {2025, 6, 15, 12, 1, 0},
       "",
       false},
      {"the line the window cuts through is dropped, even when its rest looks like a line",
       "xxxxxxxxxx" + cut_line + big.substr(cut_line.size() + 1) + "\n",
       {2025, 6, 15, 12, 1, 0},
       "",
       false},
      {"a match line inside the window is seen",
       big + "\n",
       {2025, 6, 15, 12, 1, 0},
       "06/15 12:00:00 Lobby MatchID: 111\n",
       true},
      {"on February 29 the scan finds nothing",
       "",
       {2024, 2, 29, 12, 1, 0},
       "02/28 12:00:00 Lobby MatchID: 111\n",
       false},
      {"just after midnight on January 1 of a leap year, a line of December 31",
       "",
       {2024, 1, 1, 0, 0, 30},
       "12/31 23:59:50 Lobby MatchID: 111\n",
       true},
  };
  // Log lines carry month and day but no year, so at 00:00:30 on January 1, 2024 a line of
  // December 31, 23:59:50 has to be placed in 2023 to be 40 seconds old.
  for (const Case& c : cases) {
    FileFixture f;
    f.system.local = c.local;
    f.log.append(c.before + c.match_line);
    f.tick();
    EXPECT_EQ(f.watcher.current_match_id.has_value(), c.found) << c.name;
    // The position goes to the end of the file even when the scan finds nothing, so skipped lines
    // are not read later as new ones.
    EXPECT_EQ(f.watcher.read_offset, c.before.size() + c.match_line.size()) << c.name;
  }
}

TEST(ConsoleLogFile, AppendedBytesAreReadInBoundedSteps) {
  FileFixture f;
  f.log.append("06/15 12:00:00 start\n");
  f.tick();
  const std::uint64_t start = f.watcher.read_offset;

  // A backlog larger than one pass's read, all of it one line without a newline.
  f.log.append(std::string(kMaxIncrementBytes + 1000, 'y'));
  // The first tick takes kMaxIncrementBytes and the second the other 1000. The position moves past
  // all of them, while the pending line is kept within its own limit, so a log without newlines
  // can't grow the buffer.
  f.tick();
  EXPECT_EQ(f.watcher.read_offset, start + kMaxIncrementBytes);
  EXPECT_LE(f.watcher.pending_bytes.bytes.size(), kMaxPendingLineBytes);
  f.tick();
  EXPECT_EQ(f.watcher.read_offset, start + kMaxIncrementBytes + 1000);
  EXPECT_LE(f.watcher.pending_bytes.bytes.size(), kMaxPendingLineBytes);

  // The overlong line ends; the next line is read normally.
  f.diagnostics.take();
  // The yyy still belongs to the overlong line; only its newline sets the reader free for the next
  // one.
  f.log.append("yyy\n06/15 12:00:30 Lobby MatchID: 999\n");
  f.tick();
  EXPECT_EQ(f.watcher.current_match_id, 999U);
  EXPECT_TRUE(f.watcher.pending_bytes.bytes.empty());
}

TEST(ConsoleLogFile, ReadFailuresGiveErrorStatusesAndKeepThePosition) {
  using Outcome = platform::FileRange::Outcome;
  FileFixture f;
  f.log.append("06/15 12:00:00 start\n");
  f.tick();
  const std::uint64_t offset = f.watcher.read_offset;
  // Unread bytes must be waiting, or a tick would have nothing to read and the injected failure
  // would not show.
  f.log.append("06/15 12:00:30 Lobby MatchID: 999\n");
  struct Case {
    Outcome outcome;
    const char* message;
  };
  const Case cases[] = {
      {Outcome::open_failed, "Ошибка открытия console.log: boom"},
      {Outcome::seek_failed, "Ошибка позиционирования console.log: boom"},
      {Outcome::read_failed, "Ошибка чтения console.log: boom"},
  };
  for (const Case& c : cases) {
    f.events.take();
    platform::FileRange failed;
    failed.outcome = c.outcome;
    failed.error_text = "boom";
    f.system.range_failure = failed;
    f.tick();
    const auto events = f.events.take();
    // Each message differs from the status before it, so each tick sends one event; an unchanged
    // status would not be sent again.
    ASSERT_EQ(events.size(), 1U) << c.message;
    EXPECT_EQ(state_of(events[0]), "error");
    EXPECT_EQ(events[0].payload.at("message"), c.message);
    // A position moved on a failed read would lose the line for match 999.
    EXPECT_EQ(f.watcher.read_offset, offset) << c.message;
  }
  f.system.range_failure.reset();
  // This fails earlier, when the file is queried, yet it is told with the same text as a failed
  // read.
  f.system.query_failure = "no access";
  f.tick();
  EXPECT_EQ(f.watcher.last_status.message, "Ошибка чтения console.log: no access");
  EXPECT_EQ(f.watcher.read_offset, offset);

  // The next pass that can read takes up the bytes it missed.
  f.system.query_failure.reset();
  f.tick();
  EXPECT_EQ(f.watcher.current_match_id, 999U);
}

}  // namespace
}  // namespace orlu::console_status
