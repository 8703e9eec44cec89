// Recognition of single console-log lines: time stamps, match IDs, the viewer's account, the
// end-of-match and game-rules markers, and the block of player lines printed by "status".
// Every function is pure; the only state is the StatusParserState its caller keeps.
// All text arguments are valid UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "console_status/console_status_snapshot.h"
#include "support/unicode_text.h"

namespace orlu::console_status {

using orlu::next_whitespace_word;
using orlu::WhitespaceWords;

// A match ID named by a line, with the marker that gave it and the viewer's account if any.
struct MatchDetection {
  std::string source;  // "spectate_match_id", "lobby_match_id" or "connecting_match_id"
  std::optional<std::uint32_t> viewer_dota_id;  // never 0
  std::uint64_t match_id = 0;                   // never 0

  bool operator==(const MatchDetection&) const = default;
};

// A complete "status" block.
struct StatusBlock {
  std::optional<std::uint64_t> block_match_id;
  std::vector<StatusPlayer> players;
  std::optional<std::string> game_mode;
  std::optional<std::string> game_state;

  bool operator==(const StatusBlock&) const = default;
};

// Kept by the caller between lines; a default-constructed one is outside any block.
struct StatusParserState {
  std::optional<std::uint64_t> block_match_id;
  std::vector<StatusPlayer> players;
  std::unordered_set<std::uint32_t> seen_ids;
  std::optional<std::string> game_mode;
  std::optional<std::string> game_state;
  bool in_block = false;
  std::optional<StatusBlock> last_block;
};

// The markers that name a match ID, in the order they are tried, with the source each gives.
struct MatchIdMarker {
  std::string_view marker;
  std::string_view source;
};
inline constexpr std::array<MatchIdMarker, 3> kMatchIdMarkers = {{
    {"spectate_match_id=", "spectate_match_id"},
    {"Lobby MatchID:", "lobby_match_id"},
    {"connecting to MatchID", "connecting_match_id"},
}};

// Lines whose content holds one of these ends the tracked match.
inline constexpr std::array<std::string_view, 4> kMatchEndMarkers = {
    "DOTA_GAMERULES_STATE_POST_GAME",
    "disconnect game end",
    "disconnect hud disconnect",
    "Map: \"<empty>\"",
};

// Game-rules states that show a match being loaded or played.
inline constexpr std::array<std::string_view, 7> kGameRulesStates = {
    "DOTA_GAMERULES_STATE_WAIT_FOR_PLAYERS_TO_LOAD",
    "DOTA_GAMERULES_STATE_HERO_SELECTION",
    "DOTA_GAMERULES_STATE_STRATEGY_TIME",
    "DOTA_GAMERULES_STATE_TEAM_SHOWCASE",
    "DOTA_GAMERULES_STATE_WAIT_FOR_MAP_TO_LOAD",
    "DOTA_GAMERULES_STATE_PRE_GAME",
    "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS",
};

// True when some word of `text` is "bot" in any ASCII letter case.
bool contains_bot_word(std::string_view text);

// The line's content without its leading "MM/DD hh:mm:ss" time stamp and one "[Client]" or
// "[Console]" tag, trimmed. The result points into `line`.
std::string_view strip_console_prefix(std::string_view line);

// The two bytes at `offset` read as an unsigned decimal number ("07", "+7"); none otherwise.
std::optional<std::uint32_t> parse_two_digit_field(std::string_view text, std::size_t offset);

// Seconds since January 1, 00:00:00 on a 365-day calendar; none for an impossible date or time.
std::optional<std::uint32_t> seconds_into_year(std::uint32_t month, std::uint32_t day,
                                               std::uint32_t hour, std::uint32_t minute,
                                               std::uint32_t second);

// The line's leading "MM/DD hh:mm:ss" time stamp as seconds into the year.
std::optional<std::uint32_t> parse_line_time(std::string_view line);

// The run of ASCII digits after the first occurrence of `marker` (white space skipped before
// it); none when the marker is absent or no digit follows. The result points into `text`.
std::optional<std::string_view> digits_after_marker(std::string_view text, std::string_view marker);

// The match ID a line names, trying the markers in a fixed order.
std::optional<MatchDetection> parse_match_id_line(std::string_view line);

// True for the "userid ... name ... steamid/uniqueid" header of the alternate "status" layout.
bool is_alternate_status_header(std::string_view line);

// Feeds one line to the "status" block recogniser; gives the block when this line ends it.
std::optional<StatusBlock> parse_status_line(StatusParserState& state, std::string_view line);

// The console status a complete block shows ("found" with players, else "empty").
ConsoleStatusSnapshot build_status_snapshot(const StatusBlock& block);

}  // namespace orlu::console_status
