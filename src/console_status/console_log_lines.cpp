/*
 * Cuts console-log bytes into lines in three ways: all lines of a text, only those holding a
 * marker, and lines completed piece by piece as the log grows. The first two return views into the
 * caller's text and must agree on numbering and on how a line end is cut. The third keeps its
 * state in the caller's PendingLine between calls and hands out decoded copies.
 */
#include "console_status/console_log_lines.h"

#include <algorithm>
#include <cstring>

#include "support/utf8.h"

namespace orlu::console_status {
namespace {

// The first `needle` in `text` at or after `from`. The C library's memmem, where there is one,
// runs several times faster than a search that stops at each copy of the needle's first byte.
std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from) {
#if defined(__GLIBC__)
  // Past the end, the subtraction below would wrap round to a huge length.
  if (from > text.size())
    return std::string_view::npos;
  const void* found =
      ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
#else
  return text.find(needle, from);
#endif
}

}  // namespace

std::vector<std::string_view> split_console_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Text ending in a newline adds no empty last line, while empty lines inside stay: "a\n\nb\n"
  // gives "a", "" and "b".
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, newline - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    start = newline + 1;
  }
  return lines;
}

std::vector<MarkedLine> lines_holding_any(std::string_view text,
                                          std::span<const std::string_view> markers) {
  std::vector<std::size_t> hits;
  for (const std::string_view marker : markers) {
    // The search resumes behind the whole match, so a marker must not be empty: the step would be
    // zero and the loop would not end.
    for (std::size_t at = find_bytes(text, marker, 0); at != std::string_view::npos;
         at = find_bytes(text, marker, at + marker.size()))
      hits.push_back(at);
  }
  // Hits arrive grouped by marker, but the walk below only moves forward through the text.
  std::sort(hits.begin(), hits.end());

  std::vector<MarkedLine> lines;
  std::size_t line_start = 0;
  std::size_t index = 0;
  for (const std::size_t hit : hits) {
    if (hit < line_start)
      continue;  // on the line already taken
    std::size_t newline = text.find('\n', line_start);
    while (newline < hit) {
      ++index;
      line_start = newline + 1;
      newline = text.find('\n', line_start);
    }
    std::string_view line = text.substr(line_start, newline - line_start);
    // Any later hit lies on this same unfinished last line, so the walk can stop; its carriage
    // return stays, as in split_console_lines.
    if (newline == std::string_view::npos) {
      lines.push_back({index, line});
      break;
    }
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back({index, line});
    ++index;
    line_start = newline + 1;
  }
  return lines;
}

void take_complete_lines(PendingLine& pending, std::string_view appended,
                         const std::function<void(const std::string& line)>& on_line) {
  if (pending.discarding) {
    const std::size_t newline = appended.find('\n');
    if (newline == std::string_view::npos)
      return;
    appended.remove_prefix(newline + 1);
    pending.discarding = false;
  }
  pending.bytes.append(appended);
  std::size_t start = 0;
  for (;;) {
    const std::size_t newline = pending.bytes.find('\n', start);
    if (newline == std::string::npos)
      break;
    std::size_t end = newline;
    while (end > start && (pending.bytes[end - 1] == '\r' || pending.bytes[end - 1] == '\n'))
      --end;
    // Decoding waits for the complete line, so a character split between two reads is joined first
    // and not replaced.
    on_line(utf8::decode_lossy(std::string_view(pending.bytes).substr(start, end - start)));
    start = newline + 1;
  }
  pending.bytes.erase(0, start);
  // Checked after the complete lines are gone, so a large append of ordinary lines is not dropped;
  // only an unfinished rest above 1,048,576 bytes is.
  if (pending.bytes.size() > kMaxPendingLineBytes) {
    pending.bytes.clear();
    pending.discarding = true;
  }
}

}  // namespace orlu::console_status
