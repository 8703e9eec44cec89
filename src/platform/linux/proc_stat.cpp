/*
 * Walks a stat line word by word after the command name, keeping two words and rejecting the whole
 * text if the walk runs out early.
 */
#include "platform/linux/proc_stat.h"

#include <algorithm>
#include <charconv>

namespace orlu::platform::linux_impl {

std::optional<StatLine> parse_stat_line(std::string_view text) {
  // In "7 (a) b) S 1" the outermost parentheses enclose "a) b", so counting starts at "S".
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  StatLine line;
  std::string_view rest = text.substr(close + 1);
  // Fields after the command: state is the 1st, starttime the 20th.
  for (int field = 1; field <= 20; ++field) {
    const std::size_t begin = rest.find_first_not_of(' ');
    if (begin == std::string_view::npos)
      return std::nullopt;
    rest.remove_prefix(begin);
    // Without a further space find gives npos, which min cuts to the remaining length.
    const std::size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, end);
    if (field == 1) {
      line.state = word.front();
    } else if (field == 20) {
      const auto parsed = std::from_chars(word.data(), word.data() + word.size(), line.start_time);
      // The number must fill the word: "12x" is rejected.
      if (parsed.ec != std::errc() || parsed.ptr != word.data() + word.size())
        return std::nullopt;
    }
    rest.remove_prefix(end);
  }
  return line;
}

}  // namespace orlu::platform::linux_impl
