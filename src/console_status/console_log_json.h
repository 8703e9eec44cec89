// The console watcher's records as the page sees them, and the texts that go with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "console_status/console_status_snapshot.h"
#include "support/events.generated.h"

namespace orlu::console_status {

inline constexpr std::string_view kConsoleStatusEvent = events::kConsoleStatus;
inline constexpr std::string_view kMatchIdDetectedEvent = events::kMatchIdDetected;
inline constexpr std::string_view kMatchResetEvent = events::kMatchReset;

inline constexpr std::string_view kDotaNotRunningMessage = "Ожидание Dota 2";
inline constexpr std::string_view kWaitingForStatusMessage = "Ожидание команды status";
inline constexpr std::string_view kWaitingForMatchMessage = "Ожидание матча";
inline constexpr std::string_view kFileNotFoundMessage = "Не найден console.log";
inline constexpr std::string_view kReadErrorPrefix = "Ошибка чтения console.log: ";
inline constexpr std::string_view kOpenErrorPrefix = "Ошибка открытия console.log: ";
inline constexpr std::string_view kSeekErrorPrefix = "Ошибка позиционирования console.log: ";

// The current match as the page is told it.
struct CurrentMatchContext {
  std::uint64_t match_id = 0;
  std::optional<std::uint32_t> viewer_dota_id;
  std::string source;  // the marker word of the line, or "snapshot"

  bool operator==(const CurrentMatchContext&) const = default;
};

// The snake_case text of a reader state.
std::string_view console_read_state_name(ConsoleReadState state);

// A snapshot that is not a block result: no players, no match ID, mode or state.
ConsoleStatusSnapshot plain_snapshot(ConsoleReadState state, std::string_view message);
// The "error" snapshot with `message`.
ConsoleStatusSnapshot error_snapshot(std::string message);

nlohmann::json to_json(const ConsoleStatusSnapshot& snapshot);
nlohmann::json to_json(const CurrentMatchContext& context);

}  // namespace orlu::console_status
