// Cutting console-log bytes into lines.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlu::console_status {

// Longest unfinished line kept between reads. A longer run of bytes without a newline is no
// console line anyone prints; it is dropped up to its newline rather than kept growing.
inline constexpr std::size_t kMaxPendingLineBytes = 1024 * 1024;

// The lines of a text cut at each newline, one carriage return before it dropped; a last piece
// without a newline is a line when it is not empty. The views point into `text`.
std::vector<std::string_view> split_console_lines(std::string_view text);

// A line of a text that holds one of the markers looked for.
struct MarkedLine {
  std::size_t index;       // zero-based, counted as split_console_lines counts
  std::string_view bytes;  // cut as split_console_lines cuts it; points into the text

  bool operator==(const MarkedLine&) const = default;
};

// The lines of `text` (any bytes) that hold at least one of `markers`, in order. The markers are
// searched for over the whole text at once, so a line without one costs only its newline.
std::vector<MarkedLine> lines_holding_any(std::string_view text,
                                          std::span<const std::string_view> markers);

// Bytes read from a growing log after the last complete line, and whether an overlong line is
// being skipped up to its newline.
struct PendingLine {
  std::string bytes;
  bool discarding = false;
};

// Appends `appended` to `pending` and hands each line completed by it to `on_line`, in order,
// with every carriage return and newline at its end dropped and invalid UTF-8 replaced by
// U+FFFD. What follows the last newline stays pending.
void take_complete_lines(PendingLine& pending, std::string_view appended,
                         const std::function<void(const std::string& line)>& on_line);

}  // namespace orlu::console_status
