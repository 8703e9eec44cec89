#include "console_status/console_log_lines.h"

#include <gtest/gtest.h>

namespace orlu::console_status {
namespace {

TEST(SplitConsoleLines, OneCarriageReturnDroppedAndALastPieceKept) {
  struct Case {
    const char* text;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"", {}},     {"a\nb\n", {"a", "b"}}, {"a\r\nb", {"a", "b"}}, {"a\r\r\n\n", {"a\r", ""}},
      {"\n", {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split_console_lines(c.text), c.lines) << c.text;
}

TEST(TakeCompleteLines, LinesSplitAcrossReadsComeOutOnceWhenComplete) {
  PendingLine pending;
  std::vector<std::string> lines;
  const auto collect = [&](const std::string& line) { lines.push_back(line); };

  take_complete_lines(pending, "06/15 12:00:00 Lobby Match", collect);
  EXPECT_TRUE(lines.empty());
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
  const std::string chunk(kMaxPendingLineBytes / 2 + 1, 'x');
  for (int i = 0; i < 6; ++i) {
    take_complete_lines(pending, chunk, collect);
    EXPECT_LE(pending.bytes.size(), kMaxPendingLineBytes);
  }
  EXPECT_TRUE(pending.discarding);
  take_complete_lines(pending, "xxx tail of the long line\nnext line\n", collect);
  EXPECT_EQ(lines, std::vector<std::string>{"next line"});
  EXPECT_FALSE(pending.discarding);
}

}  // namespace
}  // namespace orlu::console_status
