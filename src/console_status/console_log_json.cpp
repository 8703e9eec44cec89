/*
 * Turns the watcher's records into the JSON the page receives and builds the snapshots that carry
 * only a state and a message. State names come from one table, and an absent optional is written
 * as null, so an object has the same keys whatever is known.
 */
#include "console_status/console_log_json.h"

#include <array>

namespace orlu::console_status {
namespace {

struct StateName {
  ConsoleReadState state;
  std::string_view name;
};
// A new state needs a row here and a larger count; without a row it would be reported under the
// fallback name "error".
constexpr std::array<StateName, 6> kStateNames = {{
    {ConsoleReadState::dota_not_running, "dota_not_running"},
    {ConsoleReadState::waiting, "waiting"},
    {ConsoleReadState::file_not_found, "file_not_found"},
    {ConsoleReadState::empty, "empty"},
    {ConsoleReadState::found, "found"},
    {ConsoleReadState::error, "error"},
}};

template <class T>
nlohmann::json or_null(const std::optional<T>& value) {
  // Both branches are spelled as JSON values because the conditional operator needs one common
  // type.
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

std::string_view console_read_state_name(ConsoleReadState state) {
  for (const StateName& entry : kStateNames) {
    if (entry.state == state)
      return entry.name;
  }
  return "error";
}

ConsoleStatusSnapshot plain_snapshot(ConsoleReadState state, std::string_view message) {
  ConsoleStatusSnapshot snapshot;
  snapshot.state = state;
  snapshot.message = std::string(message);
  return snapshot;
}

ConsoleStatusSnapshot error_snapshot(std::string message) {
  return plain_snapshot(ConsoleReadState::error, message);
}

nlohmann::json to_json(const ConsoleStatusSnapshot& snapshot) {
  // Starts as an array, so a snapshot without players gives [] and not null.
  nlohmann::json status_players = nlohmann::json::array();
  for (const StatusPlayer& player : snapshot.status_players)
    status_players.push_back({{"id", player.id}, {"name", player.name}});
  return {
      {"state", console_read_state_name(snapshot.state)},
      {"players", snapshot.players},
      {"status_players", std::move(status_players)},
      {"match_id", or_null(snapshot.match_id)},
      {"game_mode", or_null(snapshot.game_mode)},
      {"game_state", or_null(snapshot.game_state)},
      {"message", snapshot.message},
  };
}

nlohmann::json to_json(const CurrentMatchContext& context) {
  return {
      {"match_id", context.match_id},
      {"viewer_dota_id", or_null(context.viewer_dota_id)},
      {"source", context.source},
  };
}

}  // namespace orlu::console_status
