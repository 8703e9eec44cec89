/*
 * Picks match IDs, times and player lists out of console lines. A match ID is found by stripping
 * the line's prefix, searching for fixed markers and reading the digits behind them. A status
 * block spans lines: parse_status_line opens it at a start marker, gathers players and match
 * details in the caller's state and hands out a StatusBlock at "#end", which build_status_snapshot
 * turns into a snapshot. Lines must therefore be fed in their order, with the same state object.
 */
#include "console_status/line_recognition.h"

#include <limits>
#include <utility>

#include "support/decimal.h"
#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu::console_status {
namespace {

constexpr std::string_view kViewerMarker = "Player AccountID";
constexpr std::string_view kBlockStart = "---------players--------";
constexpr std::string_view kLobbyMatchIdPrefix = "Lobby MatchID:";
constexpr std::string_view kGameModePrefix = "GameMode:";
constexpr std::string_view kGameStatePrefix = "GameState:";

constexpr std::array<std::string_view, 7> kColumnHeaderWords = {"id",    "time", "ping", "loss",
                                                                "state", "rate", "name"};

// The stamps carry no year, so February is fixed at 28 days and seconds_into_year gives none for
// 02/29.
constexpr std::array<std::uint32_t, 12> kDaysOfMonth = {31, 28, 31, 30, 31, 30,
                                                        31, 31, 30, 31, 30, 31};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The first 14 bytes look like "MM/DD hh:mm:ss" (digits not checked as a date).
bool has_time_stamp_shape(std::string_view s) {
  // These are the offsets of the digits; the caller must have checked that at least 14 bytes
  // exist, since the indexing here is unchecked.
  static constexpr std::array<std::size_t, 10> digit_positions = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13};
  for (const std::size_t at : digit_positions) {
    if (!is_ascii_digit(s[at])) {
      return false;
    }
  }
  return s[2] == '/' && s[5] == ' ' && s[8] == ':' && s[11] == ':';
}

bool is_stamp_separator(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_column_header(std::string_view s) {
  const std::string lowered = to_ascii_lower(s);
  // The header words may come in any order and among other words, but all seven must appear.
  std::array<bool, kColumnHeaderWords.size()> seen{};
  WhitespaceWords words(lowered);
  while (const auto word = next_whitespace_word(words)) {
    for (std::size_t i = 0; i < kColumnHeaderWords.size(); ++i) {
      if (*word == kColumnHeaderWords[i]) {
        seen[i] = true;
      }
    }
  }
  for (const bool found : seen) {
    if (!found) {
      return false;
    }
  }
  return true;
}

// "<id> <word> ... '<name>'": the name between the first and the last single quote, so a name
// holding a quote itself ('x'Core') is kept whole.
std::optional<StatusPlayer> single_quoted_player(std::string_view s) {
  const std::size_t open = s.find('\'');
  const std::size_t close = s.rfind('\'');
  // With a single quote in the line, find and rfind give the same position, so there is no closing
  // quote and no name.
  if (open == std::string_view::npos || close == open) {
    return std::nullopt;
  }
  WhitespaceWords words(s.substr(0, open));
  const auto first = next_whitespace_word(words);
  const auto second = next_whitespace_word(words);
  // At least two words must stand before the name, and a second word "bot" rejects the line. For
  // example, 12 05:10 30 0 active 'x'Core' gives ID 12 and the name x'Core.
  if (!first || !second || equals_ignore_ascii_case(*second, "bot")) {
    return std::nullopt;
  }
  const auto id = parse_unsigned_decimal<std::uint32_t>(*first);
  if (!id) {
    return std::nullopt;
  }
  const std::string_view name = trim(s.substr(open + 1, close - open - 1));
  if (name.empty()) {
    return std::nullopt;
  }
  return StatusPlayer{*id, std::string(name)};
}

// "# ... <id> ... \"<name>\" ...": the name between the first two double quotes.
std::optional<StatusPlayer> double_quoted_player(std::string_view s, std::string_view line) {
  // The header of the alternate layout and the end line can start with "#" too, so they are ruled
  // out before a player is looked for.
  if (s.empty() || s.front() != '#' || is_alternate_status_header(line) ||
      equals_ignore_ascii_case(s, "#end")) {
    return std::nullopt;
  }
  const std::size_t open = s.find('"');
  if (open == std::string_view::npos) {
    return std::nullopt;
  }
  std::optional<std::uint32_t> id;
  WhitespaceWords before(s.substr(0, open));
  while (const auto word = next_whitespace_word(before)) {
    // The first word that parses as a number is the ID, so a lone "#" is passed over and # 2 1
    // "Ann" gives 2.
    if ((id = parse_unsigned_decimal<std::uint32_t>(*word))) {
      break;
    }
  }
  if (!id) {
    return std::nullopt;
  }
  const std::size_t close = s.find('"', open + 1);
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view inner = trim(s.substr(open + 1, close - open - 1));
  // Only the text after the closing quote is searched for the bot word, so a player who is merely
  // named "bot" is kept.
  if (inner.empty() || contains_bot_word(s.substr(close + 1))) {
    return std::nullopt;
  }
  std::string name;
  // Runs of white space inside the name shrink to one space, so "Ann   Lee" becomes "Ann Lee"; a
  // single-quoted name keeps its inner spacing.
  WhitespaceWords name_words(inner);
  while (const auto word = next_whitespace_word(name_words)) {
    if (!name.empty()) {
      name += ' ';
    }
    name += *word;
  }
  return StatusPlayer{*id, std::move(name)};
}

// Collects the "Lobby MatchID:", "GameMode:" and "GameState:" values, inside a block or not.
void collect_block_values(StatusParserState& state, std::string_view s) {
  const auto text_or_none = [](std::string_view rest) -> std::optional<std::string> {
    const std::string_view value = trim(rest);
    if (value.empty()) {
      return std::nullopt;
    }
    return std::string(value);
  };
  if (s.starts_with(kLobbyMatchIdPrefix)) {
    // The latest line wins: a value that does not parse clears an ID collected earlier, and the
    // two text values below are likewise cleared by an empty rest.
    state.block_match_id =
        parse_unsigned_decimal<std::uint64_t>(trim(s.substr(kLobbyMatchIdPrefix.size())));
  } else if (s.starts_with(kGameModePrefix)) {
    state.game_mode = text_or_none(s.substr(kGameModePrefix.size()));
  } else if (s.starts_with(kGameStatePrefix)) {
    state.game_state = text_or_none(s.substr(kGameStatePrefix.size()));
  }
}

}  // namespace

bool contains_bot_word(std::string_view text) {
  WhitespaceWords words(text);
  while (const auto word = next_whitespace_word(words)) {
    if (word->size() == 3 && equals_ignore_ascii_case(*word, "bot")) {
      return true;
    }
  }
  return false;
}

std::string_view strip_console_prefix(std::string_view line) {
  std::string_view s = trim(line);
  // Fifteen bytes are the 14 of the stamp and one separator; the size test comes first because the
  // checks after it index into the text. "10/05 12:30:45 [Client] Map" ends up as "Map".
  if (s.size() >= 15 && has_time_stamp_shape(s) && is_stamp_separator(s[14])) {
    s = trim_start(s.substr(15));
  }
  static constexpr std::array<std::string_view, 2> tags = {"[Client]", "[Console]"};
  for (const std::string_view tag : tags) {
    if (s.starts_with(tag)) {
      // Returning here removes one tag only: "[Client] [Console] x" leaves "[Console] x".
      return trim(s.substr(tag.size()));
    }
  }
  return s;
}

std::optional<std::uint32_t> parse_two_digit_field(std::string_view text, std::size_t offset) {
  // The offset is compared first so that the unsigned subtraction cannot wrap around.
  if (offset > text.size() || text.size() - offset < 2) {
    return std::nullopt;
  }
  const std::string_view field = text.substr(offset, 2);
  // A two-byte cut can split a multi-byte character, which would break the rule that text
  // arguments are valid UTF-8.
  if (!utf8::is_valid(field)) {
    return std::nullopt;
  }
  return parse_unsigned_decimal<std::uint32_t>(field);
}

std::optional<std::uint32_t> seconds_into_year(std::uint32_t month, std::uint32_t day,
                                               std::uint32_t hour, std::uint32_t minute,
                                               std::uint32_t second) {
  // The month must be tested before the day, because it indexes the table of month lengths.
  if (month < 1 || month > 12 || day == 0 || day > kDaysOfMonth[month - 1] || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  // For 03/01 00:01:05 the days are 0 + 31 + 28 = 59, so the result is 59 * 86400 + 60 + 5 =
  // 5097665. The largest result, 31535999, fits easily in 32 bits.
  std::uint32_t days = day - 1;
  for (std::uint32_t m = 1; m < month; ++m) {
    days += kDaysOfMonth[m - 1];
  }
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<std::uint32_t> parse_line_time(std::string_view line) {
  const std::string_view s = trim(line);
  // Only the separators are tested here; the fields between them are checked by the number parsing
  // below. Unlike strip_console_prefix, this accepts a stamp with anything directly behind it.
  if (s.size() < 14 || s[2] != '/' || s[5] != ' ' || s[8] != ':' || s[11] != ':') {
    return std::nullopt;
  }
  const auto month = parse_two_digit_field(s, 0);
  const auto day = parse_two_digit_field(s, 3);
  const auto hour = parse_two_digit_field(s, 6);
  const auto minute = parse_two_digit_field(s, 9);
  const auto second = parse_two_digit_field(s, 12);
  if (!month || !day || !hour || !minute || !second) {
    return std::nullopt;
  }
  return seconds_into_year(*month, *day, *hour, *minute, *second);
}

std::optional<std::string_view> digits_after_marker(std::string_view text,
                                                    std::string_view marker) {
  // Only the first occurrence counts, even when a later one is followed by digits.
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view rest = trim_start(text.substr(at + marker.size()));
  std::size_t length = 0;
  while (length < rest.size() && is_ascii_digit(rest[length])) {
    ++length;
  }
  if (length == 0) {
    return std::nullopt;
  }
  return rest.substr(0, length);
}

std::optional<MatchDetection> parse_match_id_line(std::string_view line) {
  const std::string_view s = strip_console_prefix(line);
  for (const MatchIdMarker& marker : kMatchIdMarkers) {
    const auto digits = digits_after_marker(s, marker.marker);
    if (!digits) {
      continue;
    }
    const auto match_id = parse_unsigned_decimal<std::uint64_t>(*digits);
    // An ID of 0 or one too large for 64 bits does not end the search; the next marker still gets
    // its turn.
    if (!match_id || *match_id == 0) {
      continue;
    }
    MatchDetection detection{std::string(marker.source), std::nullopt, *match_id};
    if (const auto viewer_digits = digits_after_marker(s, kViewerMarker)) {
      const auto viewer = parse_unsigned_decimal<std::uint32_t>(*viewer_digits);
      // A missing, zero or oversized account number leaves the viewer unset but does not spoil the
      // match ID.
      if (viewer && *viewer != 0) {
        detection.viewer_dota_id = viewer;
      }
    }
    return detection;
  }
  return std::nullopt;
}

bool is_alternate_status_header(std::string_view line) {
  const std::string t = to_ascii_lower(strip_console_prefix(line));
  return contains(t, "userid") && contains(t, "name") &&
         (contains(t, "steamid") || contains(t, "uniqueid"));
}

std::optional<StatusBlock> parse_status_line(StatusParserState& state, std::string_view line) {
  const std::string_view s = strip_console_prefix(line);
  // This runs before the block tests, so details printed ahead of the start line are kept. For the
  // same reason the start below clears the players but not the match ID, mode or state.
  collect_block_values(state, s);

  if (contains(s, kBlockStart) || is_alternate_status_header(line)) {
    // A second start line inside an open block begins again and drops the players gathered so far.
    state.in_block = true;
    state.players.clear();
    state.seen_ids.clear();
    return std::nullopt;
  }
  if (!state.in_block) {
    return std::nullopt;
  }
  if (s.size() == 4 && equals_ignore_ascii_case(s, "#end")) {
    state.in_block = false;
    state.seen_ids.clear();
    // Taking the values with std::exchange empties the state, so a later block without its own
    // match ID or mode does not inherit this one's.
    StatusBlock block{std::exchange(state.block_match_id, std::nullopt),
                      std::exchange(state.players, {}),
                      std::exchange(state.game_mode, std::nullopt),
                      std::exchange(state.game_state, std::nullopt)};
    state.last_block = block;
    return block;
  }
  if (is_column_header(s)) {
    return std::nullopt;
  }
  std::optional<StatusPlayer> player = single_quoted_player(s);
  if (!player) {
    player = double_quoted_player(s, line);
  }
  // insert reports false for an ID already seen in this block, so the first line for an ID wins
  // and the players stay in line order.
  if (player && state.seen_ids.insert(player->id).second) {
    state.players.push_back(std::move(*player));
  }
  return std::nullopt;
}

ConsoleStatusSnapshot build_status_snapshot(const StatusBlock& block) {
  ConsoleStatusSnapshot snapshot;
  for (const StatusPlayer& player : block.players) {
    // The names go in the same order as status_players, so equal indexes refer to the same player.
    snapshot.players.push_back(player.name);
  }
  snapshot.status_players = block.players;
  snapshot.match_id = block.block_match_id;
  snapshot.game_mode = block.game_mode;
  snapshot.game_state = block.game_state;
  if (block.players.empty()) {
    snapshot.state = ConsoleReadState::empty;
    snapshot.message = "Блок status найден, но подключённые игроки не найдены";
  } else {
    snapshot.state = ConsoleReadState::found;
    snapshot.message = "Найдено игроков: " + std::to_string(block.players.size());
  }
  return snapshot;
}

}  // namespace orlu::console_status
