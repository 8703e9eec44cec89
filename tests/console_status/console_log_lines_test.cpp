/*
 * Checks three ways of getting lines out of console text: cutting a whole text, picking only the
 * lines that hold a marker, and gathering lines from reads that may stop mid-line. The cut serves
 * as the reference for the marker search in the random test. The gathering keeps its unfinished
 * bytes in a PendingLine, so those tests feed their chunks in order to one object.
 */
#include "console_status/console_log_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orlu::console_status {
namespace {

TEST(SplitConsoleLines, OneCarriageReturnDroppedAndALastPieceKept) {
  struct Case {
    const char* text;
    std::vector<std::string_view> lines;
  };
  // "a\r\r\n\n" gives "a\r" and "": one carriage return goes with each line feed. A final line
  // feed opens no further line, so "" has none and "\n" has one.
  const Case cases[] = {
      {"", {}},     {"a\nb\n", {"a", "b"}}, {"a\r\nb", {"a", "b"}}, {"a\r\r\n\n", {"a\r", ""}},
      {"\n", {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split_console_lines(c.text), c.lines) << c.text;
}

TEST(LinesHoldingAny, EachMarkedLineOnceWithItsIndex) {
  const std::vector<std::string_view> markers = {"ab", "xyz"};
  struct Case {
    const char* text;
    std::vector<MarkedLine> lines;
  };
  // Indexes count from 0 over all lines, empty ones too, hence 3 for "zz xyz ab", which is listed
  // once although it holds both markers.
  const Case cases[] = {
      {"", {}},
      {"none\nhere\n", {}},
      {"q\nab\r\n\nzz xyz ab\n", {{1, "ab"}, {3, "zz xyz ab"}}},
      {"abab\nxyzab", {{0, "abab"}, {1, "xyzab"}}},
      {"a\nb\nlast ab\r", {{2, "last ab\r"}}},
      {"\xff ab \xc3\n\xe2\x82", {{0, "\xff ab \xc3"}}},
      {"a\nb xy\nz", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lines_holding_any(c.text, markers), c.lines) << c.text;
}

// The search over the whole text picks the same lines as cutting it and looking in each line.
TEST(LinesHoldingAny, SameLinesAsCuttingFirst) {
  const std::vector<std::string_view> markers = {"Lobby MatchID:", "DOTA_", "end"};
  // Some pieces form a marker only when joined, such as "en" and "d".
  const char* const pieces[] = {"Lobby MatchID:", "DOTA_", "en",    "d",        "\r", "\n", "\n",
                                "word ",          "\xff",  "Lobby", " MatchID:"};
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = 0; i < 40; ++i)
      text += pieces[random() % std::size(pieces)];
    std::vector<MarkedLine> expected;
    const std::vector<std::string_view> lines = split_console_lines(text);
    for (std::size_t index = 0; index < lines.size(); ++index) {
      for (const std::string_view marker : markers) {
        if (lines[index].find(marker) != std::string_view::npos) {
          expected.push_back({index, lines[index]});
          break;
        }
      }
    }
    EXPECT_EQ(lines_holding_any(text, markers), expected) << text;
  }
}

TEST(TakeCompleteLines, LinesSplitAcrossReadsComeOutOnceWhenComplete) {
  PendingLine pending;
  std::vector<std::string> lines;
  const auto collect = [&](const std::string& line) { lines.push_back(line); };

  take_complete_lines(pending, "06/15 12:00:00 Lobby Match", collect);
  EXPECT_TRUE(lines.empty());
  // Both carriage returns before the line feed go here, while split_console_lines drops just one.
  take_complete_lines(pending, "ID: 42\r\r\nsecond\n\nthi", collect);
  EXPECT_EQ(lines, (std::vector<std::string>{"06/15 12:00:00 Lobby MatchID: 42", "second", ""}));
  EXPECT_EQ(pending.bytes, "thi");
  lines.clear();
  take_complete_lines(pending, "rd \xff\n", collect);
  EXPECT_EQ(lines, std::vector<std::string>{"third \xEF\xBF\xBD"});
  EXPECT_TRUE(pending.bytes.empty());
}

TEST(TakeCompleteLines, AnOverlongLineIsDroppedUpToItsNewline) {
  PendingLine pending;
  std::vector<std::string> lines;
  const auto collect = [&](const std::string& line) { lines.push_back(line); };
  // Two chunks of half the limit plus one byte exceed it, so the second read already overflows.
  const std::string chunk(kMaxPendingLineBytes / 2 + 1, 'x');
  for (int i = 0; i < 6; ++i) {
    take_complete_lines(pending, chunk, collect);
    EXPECT_LE(pending.bytes.size(), kMaxPendingLineBytes);
  }
  EXPECT_TRUE(pending.discarding);
  // Bytes before the first line feed still belong to the dropped line.
  take_complete_lines(pending, "xxx tail of the long line\nnext line\n", collect);
  EXPECT_EQ(lines, std::vector<std::string>{"next line"});
  EXPECT_FALSE(pending.discarding);
}

}  // namespace
}  // namespace orlu::console_status
