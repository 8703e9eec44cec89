/*
 * Checks the functions that read match ids, times and player lists out of game console lines.
 * Small helpers split words, strip the time stamp and tag and read digits, and are tested on
 * single texts. Status parsing needs lines in order: they pass one at a time through a
 * StatusParserState, which gathers values until the end line yields a StatusBlock, and a snapshot
 * is then built from that block. Table-driven tests print the failing input or case name.
 */
#include "console_status/line_recognition.h"

#include <gtest/gtest.h>

namespace orlu::console_status {
namespace {

TEST(NextWhitespaceWord, SplitsOnEveryUnicodeSpace) {
  // The words object keeps the position, so each call goes on where the last one stopped. Runs of
  // spaces give no empty words, and asking again after the end still gives nullopt.
  WhitespaceWords words("\tGET  /gsi/\xC2\xA0HTTP/1.1 ");
  EXPECT_EQ(next_whitespace_word(words), "GET");
  EXPECT_EQ(next_whitespace_word(words), "/gsi/");
  EXPECT_EQ(next_whitespace_word(words), "HTTP/1.1");
  EXPECT_EQ(next_whitespace_word(words), std::nullopt);
  EXPECT_EQ(next_whitespace_word(words), std::nullopt);
  WhitespaceWords blank(" \t\xE3\x80\x80\n");
  EXPECT_EQ(next_whitespace_word(blank), std::nullopt);
}

TEST(ContainsBotWord, NeedsAWholeWord) {
  // A no-break space parts words, so it splits "b" from "ot" but frees "bot" when it stands around
  // it. The last literal is written in two pieces because a hex escape takes in every hex digit
  // that follows: the b of "bot" would become part of \xA0.
  const std::pair<const char*, bool> cases[] = {
      {"x BoT y", true},
      {"BOT", true},
      {"bots", false},
      {"robot", false},
      {"", false},
      {"b\xC2\xA0ot", false},
      {"\xC2\xA0"
       "bot\xC2\xA0",
       true},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(contains_bot_word(text), expected) << text;
  }
}

TEST(StripConsolePrefix, RemovesTimeStampAndOneTag) {
  // The stamp is judged by its shape, two digits per field, not by whether the date exists. It is
  // removed only with a separator after it, so a bare stamp stays. At most one tag goes, and only
  // from the front; the rest is trimmed.
  const std::pair<const char*, const char*> cases[] = {
      {"05/31 21:07:20 [Client] Lobby MatchID: 5", "Lobby MatchID: 5"},
      {"  05/31 21:07:20\t[Console]  hello  ", "hello"},
      {"05/31 21:07:20 plain", "plain"},
      {"99/99 99:99:99 not a date but the shape", "not a date but the shape"},
      {"[Client] [Console] x", "[Console] x"},
      {"x [Client] y", "x [Client] y"},
      // A vertical tab after the stamp does not count as its separator (it is trimmed text).
      {"05/31 21:07:20\vx", "05/31 21:07:20\vx"},
      {"05/31 21:07:20", "05/31 21:07:20"},
      {"5/31 21:07:20  x", "5/31 21:07:20  x"},
      {"05/31 21:07:2a x", "05/31 21:07:2a x"},
      {"05/31 21:07:20x", "05/31 21:07:20x"},
      {"[Client]", ""},
  };
  for (const auto& [line, content] : cases) {
    EXPECT_EQ(strip_console_prefix(line), content) << line;
  }
}

TEST(ParseTwoDigitField, ReadsTwoBytesAsAnUnsignedNumber) {
  // The sign counts as one of the two bytes: "+7" is 7, but a minus or a space in either place is
  // refused.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"07", 7},
      {"+7", 7},
      {"99", 99},
      {"00", 0},
      {" 7", std::nullopt},
      {"7 ", std::nullopt},
      {"-7", std::nullopt},
      {"7a", std::nullopt},
      {"++", std::nullopt},
      {"7", std::nullopt},
      {"\xC3\xA9", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(parse_two_digit_field(text, 0), value) << text;
  }
  EXPECT_EQ(parse_two_digit_field("ab12", 2), 12u);
  // Offset 3 leaves a single byte and offset 9 lies past the end; both must give nullopt.
  EXPECT_EQ(parse_two_digit_field("ab12", 3), std::nullopt);
  EXPECT_EQ(parse_two_digit_field("ab12", 9), std::nullopt);
  // Half of a two-byte character is no valid text on its own.
  EXPECT_EQ(parse_two_digit_field("1\xC3\xA9", 1), std::nullopt);
}

TEST(ParseLineTime, ReadsMonthDayHourMinuteSecond) {
  // The result counts seconds from 1 January 00:00:00 in a 365-day year, so the largest is 365 *
  // 86400 - 1. Days count from zero: 05/31 adds 30 days to the four full months, 150 in all. Text
  // after the stamp is ignored, and 02/29 is refused because this calendar has no such day.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"01/01 00:00:00", 0},
      {"12/31 23:59:59", 31'535'999},
      // The year wraps: the last second of December and the first of January are far apart.
      {"12/31 23:59:59 end of year", 31'535'999},
      {"01/01 00:00:01 new year", 1},
      {"05/31 21:07:20 [Client] x", (31 + 28 + 31 + 30 + 30) * 86400u + 21 * 3600 + 7 * 60 + 20},
      {"   03/01 00:00:00", (31 + 28) * 86400u},
      {"+1/01 00:00:00", 0},
      {"02/29 00:00:00", std::nullopt},
      {"13/01 00:00:00", std::nullopt},
      {"00/01 00:00:00", std::nullopt},
      {"01/00 00:00:00", std::nullopt},
      {"04/31 00:00:00", std::nullopt},
      {"01/01 24:00:00", std::nullopt},
      {"01/01 00:60:00", std::nullopt},
      {"01/01 00:00:60", std::nullopt},
      {" 1/01 00:00:00", std::nullopt},
      {"1/01 00:00:00 ", std::nullopt},
      {"01-01 00:00:00", std::nullopt},
      {"01/01 00:00:0", std::nullopt},
      {"Lobby MatchID: 1", std::nullopt},
  };
  for (const auto& [line, seconds] : cases) {
    EXPECT_EQ(parse_line_time(line), seconds) << line;
  }
}

TEST(SecondsIntoYear, CountsA365DayCalendar) {
  // The last second of 28 February is 5097599 and the first of 1 March is 5097600: nothing lies
  // between them for a leap day.
  EXPECT_EQ(seconds_into_year(2, 28, 23, 59, 59), (31 + 27) * 86400u + 86399);
  EXPECT_EQ(seconds_into_year(3, 1, 0, 0, 0), (31 + 28) * 86400u);
  EXPECT_EQ(seconds_into_year(2, 29, 0, 0, 0), std::nullopt);
  EXPECT_EQ(seconds_into_year(12, 32, 0, 0, 0), std::nullopt);
}

TEST(DigitsAfterMarker, TakesTheRunAfterTheFirstOccurrence) {
  // Spaces between the marker and the digits are skipped. If no digit follows the first marker,
  // later ones are not tried, so the 9 in the next case is never reached.
  EXPECT_EQ(digits_after_marker("a= 123x a=9", "a="), "123");
  EXPECT_EQ(digits_after_marker("a=x a=9", "a="), std::nullopt);
  EXPECT_EQ(digits_after_marker("nothing", "a="), std::nullopt);
  EXPECT_EQ(digits_after_marker("a=\xC2\xA0"
                                "007",
                                "a="),
            "007");
}

struct MatchCase {
  const char* line;
  std::optional<MatchDetection> detection;
};

TEST(ParseMatchIdLine, TriesTheMarkersInOrder) {
  // The markers' fixed order decides, not their place in the line: spectate_match_id=2 wins though
  // "connecting to MatchID 1" stands before it. A zero id lets the next marker try. Ids must fit
  // 64 bits, so UINT64_MAX passes and one more is refused. An account id of 0 or above 4294967295
  // is dropped while the match id stands.
  const MatchCase cases[] = {
      {"05/31 21:07:20 [Client] Lobby MatchID: 8123456789",
       MatchDetection{"lobby_match_id", std::nullopt, 8123456789}},
      {"Lobby MatchID: 8123456789", MatchDetection{"lobby_match_id", std::nullopt, 8123456789}},
      {"spectate_match_id=0 then connecting to MatchID 42",
       MatchDetection{"connecting_match_id", std::nullopt, 42}},
      {"connecting to MatchID 1 spectate_match_id=2",
       MatchDetection{"spectate_match_id", std::nullopt, 2}},
      {"Lobby MatchID: 007", MatchDetection{"lobby_match_id", std::nullopt, 7}},
      {"Lobby MatchID: 18446744073709551615",
       MatchDetection{"lobby_match_id", std::nullopt, UINT64_MAX}},
      {"Lobby MatchID: 18446744073709551616", std::nullopt},
      {"Lobby MatchID: 123456789012345678901", std::nullopt},
      {"lobby matchid: 5", std::nullopt},
      {"Lobby MatchID: 5 Player AccountID 0", MatchDetection{"lobby_match_id", std::nullopt, 5}},
      {"Lobby MatchID: 5 Player AccountID 77", MatchDetection{"lobby_match_id", 77u, 5}},
      {"Lobby MatchID: 5 Player AccountID 4294967295",
       MatchDetection{"lobby_match_id", 4294967295u, 5}},
      {"Lobby MatchID: 5 Player AccountID 4294967296",
       MatchDetection{"lobby_match_id", std::nullopt, 5}},
      {"Player AccountID 77", std::nullopt},
      {"", std::nullopt},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(parse_match_id_line(c.line), c.detection) << c.line;
  }
}

TEST(IsAlternateStatusHeader, NeedsUseridNameAndAnId) {
  EXPECT_TRUE(is_alternate_status_header("# userid name uniqueid connected ping"));
  EXPECT_TRUE(is_alternate_status_header("05/31 21:07:20 [Client] # UserID Name SteamID"));
  EXPECT_FALSE(is_alternate_status_header("# userid name connected"));
  EXPECT_FALSE(is_alternate_status_header("# userid steamid"));
}

// Returns the last block completed by these lines, or nullopt if none was. The caller owns the
// state, so a later call goes on from where this one left it.
std::optional<StatusBlock> feed(StatusParserState& state,
                                std::initializer_list<const char*> lines) {
  std::optional<StatusBlock> last;
  for (const char* line : lines) {
    if (auto block = parse_status_line(state, line)) {
      last = std::move(block);
    }
  }
  return last;
}

struct BlockCase {
  const char* name;
  std::initializer_list<const char*> lines;
  std::optional<StatusBlock> block;
};

// Match id, mode and state may come before the block and are held until its end. A later
// unreadable id or empty mode clears the held value, while a readable zero id is kept as 0.
TEST(ParseStatusLine, RecognisesBlocks) {
  // A single-quoted name runs from the first quote to the last, so 'x'Core' gives x'Core, and a
  // line without a closing quote is dropped. At least two words must come before the name. Ids
  // must fit 32 bits, and a repeated id keeps its first name. Bots and blank names are left out,
  // and runs of spaces inside a double-quoted name become one.
  const BlockCase cases[] = {
      {"SingleQuotedPlayers",
       {"---------players--------", "  id     time ping loss      state   rate adr name",
        "2 00:10 20 0 active 80000 'Alpha Beta'", "3 BOT 0 0 active 0 'Bot Guy'", "#end"},
       StatusBlock{std::nullopt, {{2, "Alpha Beta"}}, std::nullopt, std::nullopt}},
      {"NamesHoldingQuotesKeptWhole",
       {"---------players--------", "  id     time ping loss      state   rate name",
        "  2 00:10:31   30    0     active 786432 'x'Core'",
        "  3 00:11:31   33    0     active 786432 ''Sup' 'n' Carry''",
        "  4 00:12:31   36    0     active 786432 '''",
        "  5 00:13:31   39    0     active 786432 'Half", "#end"},
       StatusBlock{std::nullopt,
                   {{2, "x'Core"}, {3, "'Sup' 'n' Carry'"}, {4, "'"}},
                   std::nullopt,
                   std::nullopt}},
      {"ValuesAroundTheBlock",
       {"Lobby MatchID: 99", "GameMode:   All Pick  ", "GameState: PRE_GAME",
        "05/31 21:07:20 [Client] ---------players--------", "5 x 'N'", "#END"},
       StatusBlock{99u, {{5, "N"}}, "All Pick", "PRE_GAME"}},
      {"EmptyValuesClear",
       {"Lobby MatchID: 99", "Lobby MatchID: x", "GameMode: Turbo",
        "GameMode:", "---------players--------", "#end"},
       StatusBlock{std::nullopt, {}, std::nullopt, std::nullopt}},
      {"ZeroMatchIdIsKept",
       {"Lobby MatchID: +0", "---------players--------", "#end"},
       StatusBlock{0u, {}, std::nullopt, std::nullopt}},
      {"RepeatedIdKeepsTheFirst",
       {"---------players--------", "7 a 'First'", "7 a 'Second'", "#end"},
       StatusBlock{std::nullopt, {{7, "First"}}, std::nullopt, std::nullopt}},
      {"DoubleQuotedPlayers",
       {"# userid name uniqueid connected ping loss state rate",
        "#      3 \"Some  \t Name\" STEAM_1 00:10 20 0 active", "# 4 \"Robo\" BOT active",
        "# x \"NoId\" 1", "#   5 \"  \" 1", "#end"},
       StatusBlock{std::nullopt, {{3, "Some Name"}}, std::nullopt, std::nullopt}},
      {"SecondStartBeginsAfresh",
       {"---------players--------", "1 a 'Gone'", "---------players--------", "2 a 'Kept'", "#end"},
       StatusBlock{std::nullopt, {{2, "Kept"}}, std::nullopt, std::nullopt}},
      {"EndWithMoreWordsDoesNotEnd",
       {"---------players--------", "#end of it", "1 a 'P'"},
       std::nullopt},
      {"PlayerLinesOutsideABlock", {"1 a 'P'", "#end"}, std::nullopt},
      {"SingleQuoteFormNeedsTwoWords",
       {"---------players--------", "1 'OnlyId'", "4294967296 a 'TooBig'", "+8 a ' Plus '", "#end"},
       StatusBlock{std::nullopt, {{8, "Plus"}}, std::nullopt, std::nullopt}},
  };
  for (const BlockCase& c : cases) {
    StatusParserState state;
    const std::optional<StatusBlock> block = feed(state, c.lines);
    EXPECT_EQ(block, c.block) << c.name;
    EXPECT_EQ(state.last_block, c.block) << c.name;
    if (block) {
      // The block's values were taken out of the state.
      EXPECT_FALSE(state.in_block) << c.name;
      EXPECT_TRUE(state.players.empty() && state.seen_ids.empty()) << c.name;
      // Values left behind here would be reported with the next block, even if that one belonged
      // to another match.
      EXPECT_FALSE(state.block_match_id || state.game_mode || state.game_state) << c.name;
    }
  }
}

// Repeated ids are dropped only within one block. If the seen ids outlived the end line, the
// second block would lose player 7.
TEST(ParseStatusLine, AnIdMayComeAgainInTheNextBlock) {
  StatusParserState state;
  ASSERT_TRUE(feed(state, {"---------players--------", "7 a 'A'", "#end"}));
  const auto second = feed(state, {"---------players--------", "7 a 'A'", "#end"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->players, (std::vector<StatusPlayer>{{7, "A"}}));
}

TEST(BuildStatusSnapshot, FoundOrEmpty) {
  const ConsoleStatusSnapshot found =
      build_status_snapshot(StatusBlock{12u, {{1, "A"}, {2, "B"}}, "AP", "GAME"});
  EXPECT_EQ(found.state, ConsoleReadState::found);
  EXPECT_EQ(found.message, "Найдено игроков: 2");
  EXPECT_EQ(found.players, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(found.status_players, (std::vector<StatusPlayer>{{1, "A"}, {2, "B"}}));
  EXPECT_EQ(found.match_id, 12u);
  EXPECT_EQ(found.game_mode, "AP");
  EXPECT_EQ(found.game_state, "GAME");

  // A block without players is still a block that was read, so it gets its own state and message.
  const ConsoleStatusSnapshot empty = build_status_snapshot(StatusBlock{});
  EXPECT_EQ(empty.state, ConsoleReadState::empty);
  EXPECT_EQ(empty.message, "Блок status найден, но подключённые игроки не найдены");
  EXPECT_TRUE(empty.players.empty());
}

TEST(MarkerLists, AreFoundInLineContent) {
  const std::pair<const char*, bool> end_lines[] = {
      {"05/31 21:07:20 [Client] DOTA_GAMERULES_STATE_POST_GAME", true},
      {"disconnect game end", true},
      {"Client: disconnect hud disconnect now", true},
      {"Map: \"<empty>\"", true},
      {"Map: \"dota\"", false},
  };
  for (const auto& [line, is_end] : end_lines) {
    // Markers are sought anywhere in the stripped content, with no need to match the whole line.
    const std::string_view content = strip_console_prefix(line);
    bool found = false;
    for (const std::string_view marker : kMatchEndMarkers) {
      found = found || content.find(marker) != std::string_view::npos;
    }
    EXPECT_EQ(found, is_end) << line;
  }
  EXPECT_EQ(kMatchEndMarkers[3].size(), 14u);
  EXPECT_EQ(kGameRulesStates.size(), 7u);
}

}  // namespace
}  // namespace orlu::console_status
