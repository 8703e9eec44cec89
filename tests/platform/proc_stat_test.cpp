/*
 * Checks that state and start time come out right from a stat line whatever the process name
 * contains, and that lines with missing or malformed fields are refused.
 */
#include "platform/linux/proc_stat.h"

#include <gtest/gtest.h>

#include <string>

namespace orlu::platform::linux_impl {
namespace {

// The fields after the name, as the kernel writes them, with `start` as the start time.
std::string fields_after_name(const std::string& start) {
  // The start time is the 20th field after the name, field 22 of the whole line.
  return ") S 1 4242 4242 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 " + start + " 123456 789\n";
}

TEST(ParseStatLine, TheNameAProcessChoseNeverMovesTheFields) {
  // Names holding parentheses and false fields parse correctly only if the name ends at the last
  // closing parenthesis of the line.
  for (const std::string name :
       {"orlu", "Web Content", "a) R 1 2 3 (b", ") Z 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 0 0 1 0 1 ",
        "line\nbreak", "", "(((", ")))"}) {
    const auto line = parse_stat_line("4242 (" + name + fields_after_name("987654"));
    ASSERT_TRUE(line.has_value()) << name;
    EXPECT_EQ(line->state, 'S') << name;
    EXPECT_EQ(line->start_time, 987654u) << name;
  }
}

TEST(ParseStatLine, RefusesLinesWithoutTheFields) {
  // The last three start times have a stray letter, are negative, and exceed 64 bits.
  for (const std::string& text :
       {std::string(), std::string("4242 orlu S 1 2 3\n"),
        std::string("4242 )orlu( S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n"),
        std::string("4242 (orlu) S 1 2 3\n"), "4242 (orlu" + fields_after_name("12x"),
        "4242 (orlu" + fields_after_name("-1"),
        "4242 (orlu" + fields_after_name("99999999999999999999999")}) {
    EXPECT_FALSE(parse_stat_line(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace orlu::platform::linux_impl
