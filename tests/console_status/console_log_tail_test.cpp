/*
 * Checks how the live match is read from a window of console text. find_latest_match weighs match
 * lines, end markers and game states against the current time and the age of the game process.
 * line_age supplies the calendar arithmetic, and reconcile_tracked_match decides whether a match
 * found in the window may replace the one already tracked. Times are seconds into a year without a
 * year number, so the tests pass "now" in and never read a clock.
 */
#include "console_status/console_log_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/utf8.h"

namespace orlu::console_status {
namespace {

std::string join(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string text;
  for (const std::string& line : lines)
    text += line + end;
  return text;
}

// The result is dereferenced unchecked, so pass only dates the calendar has; February 29 gives no
// time.
std::uint32_t at(std::uint32_t month, std::uint32_t day, std::uint32_t hour, std::uint32_t minute,
                 std::uint32_t second) {
  return *seconds_into_year(month, day, hour, minute, second);
}

const std::uint32_t kNoon = at(6, 15, 12, 0, 0);

struct Expected {
  std::uint64_t match_id;
  std::optional<std::uint32_t> viewer;
  std::size_t line_index;
};

TEST(FindLatestMatch, AgeRulesEndMarkersAndGameStates) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::uint32_t now;
    std::optional<std::uint32_t> process_age;
    std::optional<Expected> expected;
  };
  // Ages are counted back from now. Without a process age the limit is 120 s, so 11:57:59 is one
  // second too old at noon. With one, an older match line needs a game state after it and must not
  // predate the process: 11:50:00 is 600 s old, which fits a process of 1800 s but not one of 300
  // s plus the 5 s allowance. An end marker cancels the matches up to and including its own line,
  // and a later match line starts afresh.
  const Case cases[] = {
      {"a recent match line, process age unknown",
       {"06/15 11:59:00 [Client] Lobby MatchID: 111"},
       kNoon,
       std::nullopt,
       Expected{111, std::nullopt, 0}},
      {"older than 120 s never counts without a process age, game state or not",
       {"06/15 11:57:59 Lobby MatchID: 111",
        "06/15 11:58:00 DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"},
       kNoon,
       std::nullopt,
       std::nullopt},
      {"process 30 min old, match line 10 min old, no game state after it",
       {"06/15 11:50:00 Lobby MatchID: 111", "06/15 11:51:00 [Client] some other line"},
       kNoon,
       1800,
       std::nullopt},
      {"the same with a game-rules state after it",
       {"06/15 11:50:00 Lobby MatchID: 111",
        "06/15 11:51:00 [Client] state DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"},
       kNoon,
       1800,
       Expected{111, std::nullopt, 0}},
      {"a match line older than the game process plus 5 s is from an earlier run",
       {"06/15 11:50:00 Lobby MatchID: 111", "06/15 11:51:00 DOTA_GAMERULES_STATE_PRE_GAME"},
       kNoon,
       300,
       std::nullopt},
      {"an end marker after the match line drops it",
       {"06/15 11:59:00 Lobby MatchID: 111", "06/15 11:59:30 [Client] disconnect game end"},
       kNoon,
       std::nullopt,
       std::nullopt},
      {"an end marker on the match line itself drops it",
       {"06/15 11:59:00 Lobby MatchID: 111 Map: \"<empty>\""},
       kNoon,
       std::nullopt,
       std::nullopt},
      {"a new match after an end marker counts",
       {"06/15 11:58:00 Lobby MatchID: 111", "06/15 11:58:30 DOTA_GAMERULES_STATE_POST_GAME",
        "06/15 11:59:00 connecting to MatchID 222"},
       kNoon,
       std::nullopt,
       Expected{222, std::nullopt, 2}},
      {"a line without a time stamp is passed over entirely, end marker included",
       {"06/15 11:59:00 Lobby MatchID: 111", "disconnect game end", "Lobby MatchID: 999"},
       kNoon,
       std::nullopt,
       Expected{111, std::nullopt, 0}},
      {"a line stamped one second after now is almost a year old",
       {"06/15 12:00:01 Lobby MatchID: 111",
        "06/15 12:00:01 DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"},
       kNoon,
       1800,
       std::nullopt},
      {"the newest of two matches",
       {"06/15 11:58:00 Lobby MatchID: 111", "06/15 11:59:00 Lobby MatchID: 222"},
       kNoon,
       std::nullopt,
       Expected{222, std::nullopt, 1}},
      {"the same match named again keeps its viewer and takes the later line",
       {"06/15 11:58:00 Lobby MatchID: 111 Player AccountID 55", "06/15 11:58:10 noise",
        "06/15 11:59:00 connecting to MatchID 111"},
       kNoon,
       std::nullopt,
       Expected{111, 55, 2}},
      {"last year's line just before midnight is 20 s old on January 1 (leap year or not)",
       {"12/31 23:59:50 Lobby MatchID: 333"},
       at(1, 1, 0, 0, 10),
       std::nullopt,
       Expected{333, std::nullopt, 0}},
      {"a match line stamped February 29 has no time",
       {"02/29 11:59:00 Lobby MatchID: 111"},
       at(3, 1, 0, 0, 0),
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Both line endings must give the same match, index and time.
    for (const char* end : {"\n", "\r\n"}) {
      const auto found = find_latest_match(join(c.lines, end), c.now, c.process_age);
      ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
      // The assertion above made both sides agree, so past this point c.expected holds a value
      // too.
      if (!found)
        continue;
      EXPECT_EQ(found->detection.match_id, c.expected->match_id) << c.name;
      EXPECT_EQ(found->detection.viewer_dota_id, c.expected->viewer) << c.name;
      EXPECT_EQ(found->line_index, c.expected->line_index) << c.name;
      // Parsing the original line at the reported index shows that the index counts every line,
      // noise included, and that the time belongs to that same line.
      EXPECT_EQ(found->line_time, parse_line_time(c.lines[found->line_index])) << c.name;
    }
  }
}

// The window is given as read: invalid UTF-8 anywhere, on the match line too, changes nothing
// but the bytes it replaces.
TEST(FindLatestMatch, BytesAsReadGiveWhatTheirDecodedTextGives) {
  const std::string window =
      "\xff\xfe noise\n"
      "06/15 11:59:00 [Client] \xe2\x82 Lobby MatchID: 111 Player AccountID 5\r\n"
      "06/15 11:59:01 [Client] \xc3(\n"
      "06/15 11:59:02 spectate_match_id=222 \xf0\x9f\n"
      "06/15 11:59:03 \xed\xa0\x80 disconnect game end\n"
      "06/15 11:59:04 Lobby MatchID: 333\n"
      "06/15 11:59:05 state DOTA_GAMERULES_STATE_PRE_GAME\xff";
  const auto from_bytes = find_latest_match(window, kNoon, 1800);
  ASSERT_TRUE(from_bytes.has_value());
  EXPECT_EQ(from_bytes->detection.match_id, 333U);
  EXPECT_EQ(from_bytes->line_index, 5U);
  EXPECT_EQ(from_bytes, find_latest_match(utf8::decode_lossy(window), kNoon, 1800));

  const std::string first_two = window.substr(0, window.find("06/15 11:59:02"));
  const auto viewer_line = find_latest_match(first_two, kNoon, std::nullopt);
  ASSERT_TRUE(viewer_line.has_value());
  EXPECT_EQ(viewer_line->detection, (MatchDetection{"lobby_match_id", 5, 111}));
  EXPECT_EQ(viewer_line->line_index, 1U);
}

// December 31 23:59:50 lies 10 s before the year's end and January 1 00:00:10 lies 10 s after it,
// which makes 20 s. A stamp later than now is taken as last year's, so one second ahead becomes a
// full year less one second.
TEST(LineAge, LastYearsLinesWrapOnTheSameCalendar) {
  EXPECT_EQ(line_age(kNoon, kNoon - 60), 60U);
  EXPECT_EQ(line_age(at(1, 1, 0, 0, 10), at(12, 31, 23, 59, 50)), 20U);
  EXPECT_EQ(line_age(kNoon, kNoon + 1), kCalendarYearSeconds - 1);
}

TEST(ReconcileTrackedMatch, AnotherMatchOnlyWhenItIsNewer) {
  const std::string tracked_again = join({"06/15 11:59:00 Lobby MatchID: 111 Player AccountID 9"});
  // 222 stands before the tracked match's last mention, which carries no time stamp.
  const std::string other_before =
      join({"06/15 11:59:00 Lobby MatchID: 222", "Lobby MatchID: 111"});
  const std::string other_after =
      join({"06/15 11:58:00 Lobby MatchID: 111", "06/15 11:59:00 Lobby MatchID: 222"});
  struct Case {
    const char* name;
    std::string text;
    // The time of the tracked match's line, or none when it is unknown.
    std::optional<std::uint32_t> tracked_line_time;
    std::optional<std::uint64_t> expected;
  };
  // Position in the text decides first: 222 after the last mention of 111 wins even with no
  // tracked time. Standing before it, 222 must be newer by time. Its 11:59:00 is kNoon - 60, so it
  // loses to a tracked time of kNoon - 30 and beats kNoon - 120. With that time unknown, it cannot
  // be shown to be newer and nothing is returned.
  const Case cases[] = {
      {"the tracked match again", tracked_again, kNoon - 300, 111},
      {"another match after the tracked one's last line", other_after, std::nullopt, 222},
      {"another match before the last mention, not newer", other_before, kNoon - 30, std::nullopt},
      {"another match before the last mention, tracked time unknown", other_before, std::nullopt,
       std::nullopt},
      {"another match before the last mention but newer by time", other_before, kNoon - 120, 222},
      {"nothing live in the window", join({"06/15 10:00:00 Lobby MatchID: 222"}), kNoon - 30,
       std::nullopt},
  };
  for (const Case& c : cases) {
    // The process age is left unknown, so the 120 s limit applies and the line from 10:00:00 is
    // not live.
    const auto found =
        reconcile_tracked_match(c.text, kNoon, std::nullopt, 111, c.tracked_line_time);
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
    if (found) {
      EXPECT_EQ(found->detection.match_id, *c.expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace orlu::console_status
