// The console status the page sees: the reader's state, the last complete "status" block's
// players and the values printed around it, and a message for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlu::console_status {

enum class ConsoleReadState { dota_not_running, waiting, file_not_found, empty, found, error };

// One player line of a "status" block.
struct StatusPlayer {
  std::uint32_t id = 0;
  std::string name;

  bool operator==(const StatusPlayer&) const = default;
};

struct ConsoleStatusSnapshot {
  ConsoleReadState state = ConsoleReadState::waiting;
  std::vector<std::string> players;
  std::vector<StatusPlayer> status_players;
  std::optional<std::uint64_t> match_id;
  std::optional<std::string> game_mode;
  std::optional<std::string> game_state;
  std::string message;

  bool operator==(const ConsoleStatusSnapshot&) const = default;
};

}  // namespace orlu::console_status
