// The fields of "/proc/<pid>/stat" the process table uses. The command name between the
// parentheses is chosen by the process itself (up to 15 bytes of anything but NUL: spaces,
// parentheses and newlines included), so the fields after it are counted from the line's last
// ")", which the kernel writes after the name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orlu::platform::linux_impl {

struct StatLine {
  char state = '?';
  std::uint64_t start_time = 0;  // clock ticks since boot
};

// The state (the first field after the name) and the start time (the twentieth); empty when the
// text has no name in parentheses, fewer fields, or a start time that is not a decimal number.
std::optional<StatLine> parse_stat_line(std::string_view text);

}  // namespace orlu::platform::linux_impl
