#include "console_status/console_log_tail.h"

#include <algorithm>
#include <limits>

#include "console_status/console_log_lines.h"

namespace orlu::console_status {
namespace {

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) {
    return text.find(part) != std::string_view::npos;
  });
}

}  // namespace

std::uint32_t line_age(std::uint32_t now, std::uint32_t line_time) {
  const std::uint32_t age = now - line_time;
  return now < line_time ? age + kCalendarYearSeconds : age;
}

std::optional<TailMatch> find_latest_match(std::string_view text, std::uint32_t now,
                                           std::optional<std::uint32_t> process_age) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t limit =
      process_age ? (*process_age > kMax - 5 ? kMax : *process_age + 5) : kRecentMatchSeconds;
  std::optional<TailMatch> candidate;
  std::uint32_t candidate_age = 0;
  bool game_state_seen = false;
  const std::vector<std::string_view> lines = split_console_lines(text);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    const auto time = parse_line_time(line);
    if (!time)
      continue;
    const std::uint32_t age = line_age(now, *time);
    if (auto detection = parse_match_id_line(line); detection && age <= limit) {
      if (!candidate || candidate->detection.match_id != detection->match_id) {
        candidate = TailMatch{std::move(*detection), index, *time};
        candidate_age = age;
        game_state_seen = false;
      } else {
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
  if (candidate && (candidate_age <= kRecentMatchSeconds || game_state_seen))
    return candidate;
  return std::nullopt;
}

std::optional<TailMatch> reconcile_tracked_match(std::string_view text, std::uint32_t now,
                                                 std::optional<std::uint32_t> process_age,
                                                 std::uint64_t tracked_id,
                                                 std::optional<std::uint32_t> tracked_line_time) {
  auto latest = find_latest_match(text, now, process_age);
  if (!latest || latest->detection.match_id == tracked_id)
    return latest;
  const bool newer_by_time =
      tracked_line_time && line_age(now, latest->line_time) < line_age(now, *tracked_line_time);
  std::optional<std::size_t> last_tracked_line;
  const std::vector<std::string_view> lines = split_console_lines(text);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const auto detection = parse_match_id_line(lines[index]);
    if (detection && detection->match_id == tracked_id)
      last_tracked_line = index;
  }
  if (newer_by_time || (last_tracked_line && *last_tracked_line < latest->line_index))
    return latest;
  return std::nullopt;
}

}  // namespace orlu::console_status
