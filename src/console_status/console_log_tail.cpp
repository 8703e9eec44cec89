/*
 * Finds the live match by cutting a window of raw log bytes down to the lines that hold a marker,
 * decoding those, and walking them in file order with one candidate that later lines replace,
 * refresh or clear. Both searches share that walk; the reconciling one reads the same decoded
 * lines a second time to see where the tracked match was last named. Line times carry no year, so
 * ages are always taken relative to the caller's clock. Apart from the marker list, built once,
 * nothing is kept between calls.
 */
#include "console_status/console_log_tail.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "console_status/console_log_lines.h"
#include "support/utf8.h"

namespace orlu::console_status {
namespace {

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) {
    return text.find(part) != std::string_view::npos;
  });
}

// Starts from the first text and cuts it back at the first difference with each text: "abcX" and
// "abdY" leave "ab". The list must not be empty, and the result is a view into the first text.
constexpr std::string_view shared_prefix(std::span<const std::string_view> texts) {
  std::string_view prefix = texts.front();
  for (const std::string_view text : texts) {
    std::size_t length = 0;
    while (length < prefix.size() && length < text.size() && prefix[length] == text[length])
      ++length;
    prefix = prefix.substr(0, length);
  }
  return prefix;
}

constexpr std::string_view kGameRulesStatePrefix = shared_prefix(kGameRulesStates);
// A short beginning would match many unrelated lines, and an empty one is found in every line, so
// the filter would decode the whole window.
static_assert(kGameRulesStatePrefix.size() >= 16, "the game-rules states share their beginning");

}  // namespace

std::span<const std::string_view> tail_scan_markers() {
  static const std::vector<std::string_view> markers = [] {
    std::vector<std::string_view> out;
    for (const MatchIdMarker& marker : kMatchIdMarkers)
      out.push_back(marker.marker);
    // An end marker that holds the shared beginning is found through it.
    for (const std::string_view marker : kMatchEndMarkers) {
      if (marker.find(kGameRulesStatePrefix) == std::string_view::npos)
        out.push_back(marker);
    }
    out.push_back(kGameRulesStatePrefix);
    return out;
  }();
  return markers;
}

std::uint32_t line_age(std::uint32_t now, std::uint32_t line_time) {
  // The subtraction may wrap, and adding the year wraps it back: with now 100 and a line at
  // 31,535,990, the sum is 110 seconds.
  const std::uint32_t age = now - line_time;
  return now < line_time ? age + kCalendarYearSeconds : age;
}

namespace {

// A line of a window that may matter to a tail scan, decoded (invalid UTF-8 replaced).
struct ScanLine {
  std::size_t index;
  std::string text;
};

// Only lines holding a marker are decoded and recognised; every other line could neither name
// a match nor end one, nor show a game-rules state.
std::vector<ScanLine> scan_lines(std::string_view window) {
  std::vector<ScanLine> lines;
  for (const MarkedLine& line : lines_holding_any(window, tail_scan_markers()))
    lines.push_back({line.index, utf8::decode_lossy(line.bytes)});
  return lines;
}

std::optional<TailMatch> latest_match(const std::vector<ScanLine>& lines, std::uint32_t now,
                                      std::optional<std::uint32_t> process_age) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  // The addition stops at the largest value, since wrapping would give a tiny limit and reject
  // nearly every match. A process aged 600 seconds allows lines up to 605 seconds old.
  const std::uint32_t limit =
      process_age ? (*process_age > kMax - 5 ? kMax : *process_age + 5) : kRecentMatchSeconds;
  std::optional<TailMatch> candidate;
  std::uint32_t candidate_age = 0;
  bool game_state_seen = false;
  for (const ScanLine& scanned : lines) {
    const std::string_view line = scanned.text;
    const std::size_t index = scanned.index;
    const auto time = parse_line_time(line);
    // Without a time no age can be judged, so such a line is ignored even when it holds an end
    // marker.
    if (!time)
      continue;
    const std::uint32_t age = line_age(now, *time);
    // A match line over the limit leaves the candidate as it is. The end-marker test below still
    // sees the same line, so a line that both names a match and ends it leaves no candidate.
    if (auto detection = parse_match_id_line(line); detection && age <= limit) {
      // Another ID starts afresh, because a game-rules state seen for the previous match says
      // nothing about this one.
      if (!candidate || candidate->detection.match_id != detection->match_id) {
        candidate = TailMatch{std::move(*detection), index, *time};
        candidate_age = age;
        game_state_seen = false;
      } else {
        // A repeated line without a viewer ID keeps the one already known.
        if (detection->viewer_dota_id)
          candidate->detection.viewer_dota_id = detection->viewer_dota_id;
        candidate_age = std::min(candidate_age, age);
        candidate->line_index = index;
        candidate->line_time = *time;
      }
    }
    if (!candidate)
      continue;
    const std::string_view content = strip_console_prefix(line);
    if (contains_any(content, kMatchEndMarkers)) {
      candidate.reset();
    } else if (contains_any(content, kGameRulesStates)) {
      game_state_seen = true;
    }
  }
  // With an unknown process age the limit is already 120 seconds, so this test passes. With a
  // process one hour old, a match named 900 seconds ago needs a game-rules state after it.
  if (candidate && (candidate_age <= kRecentMatchSeconds || game_state_seen))
    return candidate;
  return std::nullopt;
}

}  // namespace

std::optional<TailMatch> find_latest_match(std::string_view window, std::uint32_t now,
                                           std::optional<std::uint32_t> process_age) {
  return latest_match(scan_lines(window), now, process_age);
}

std::optional<TailMatch> reconcile_tracked_match(std::string_view window, std::uint32_t now,
                                                 std::optional<std::uint32_t> process_age,
                                                 std::uint64_t tracked_id,
                                                 std::optional<std::uint32_t> tracked_line_time) {
  const std::vector<ScanLine> lines = scan_lines(window);
  auto latest = latest_match(lines, now, process_age);
  if (!latest || latest->detection.match_id == tracked_id)
    return latest;
  // Both ages go through line_age, so the comparison holds across New Year. Lines of the same
  // second are not newer by time and are decided by their order below.
  const bool newer_by_time =
      tracked_line_time && line_age(now, latest->line_time) < line_age(now, *tracked_line_time);
  // The tracked match is looked for without an age limit. If no line names it and the other match
  // is not newer by time, nothing is returned.
  std::optional<std::size_t> last_tracked_line;
  for (const ScanLine& line : lines) {
    const auto detection = parse_match_id_line(line.text);
    if (detection && detection->match_id == tracked_id)
      last_tracked_line = line.index;
  }
  if (newer_by_time || (last_tracked_line && *last_tracked_line < latest->line_index))
    return latest;
  return std::nullopt;
}

}  // namespace orlu::console_status
