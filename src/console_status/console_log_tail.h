// Finding the match that is still live in a window of the console log's last lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console_status/line_recognition.h"

namespace orlu::console_status {

// Line times and the local clock are both counted on the same 365-day calendar, so a line
// from last year is this many seconds behind, in leap years too.
inline constexpr std::uint32_t kCalendarYearSeconds = 365U * 86'400U;
// A match line without a later game-rules state counts only while it is this recent.
inline constexpr std::uint32_t kRecentMatchSeconds = 120;

struct TailMatch {
  MatchDetection detection;
  // Zero-based index, within the scanned window, of the line that last named the match.
  std::size_t line_index = 0;
  // That line's time in seconds into the year.
  std::uint32_t line_time = 0;

  bool operator==(const TailMatch&) const = default;
};

// What a line must hold to matter to a tail scan: a match-ID marker, an end marker, or the
// beginning all game-rules states share. Other lines are only counted.
std::span<const std::string_view> tail_scan_markers();

// Seconds from `line_time` to `now`; a line stamped later than `now` is last year's.
std::uint32_t line_age(std::uint32_t now, std::uint32_t line_time);

// The two searches take a window of console-log bytes as read (invalid UTF-8 allowed); the
// lines that matter are decoded replacing invalid sequences by U+FFFD.

// The newest match named in `window` that no end marker follows, when its line is recent (or a
// game-rules state follows it) and not older than the game process (plus 5 seconds; 120
// seconds when the process age is unknown).
std::optional<TailMatch> find_latest_match(std::string_view window, std::uint32_t now,
                                           std::optional<std::uint32_t> process_age);

// For a recovery scan while `tracked_id` is tracked: the tracked match again, or another match
// only when its line is newer than the tracked one's or comes after the last line naming it.
std::optional<TailMatch> reconcile_tracked_match(std::string_view window, std::uint32_t now,
                                                 std::optional<std::uint32_t> process_age,
                                                 std::uint64_t tracked_id,
                                                 std::optional<std::uint32_t> tracked_line_time);

}  // namespace orlu::console_status
