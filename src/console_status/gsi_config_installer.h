// Keeps the game's Game State Integration configuration file in place: writes it when missing,
// rewrites it when it no longer points to the local receiver, and removes the file an earlier
// release wrote when it is exactly that file. Reports only through diagnostic lines.
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "support/keyvalues.h"
#include "support/result.h"

namespace orlu::console_status {

// The installer's memory, kept in the watcher's state and changed only by ensure_gsi_config.
struct GsiConfigState {
  std::optional<platform::Path> root;  // the installation folder last given
  std::optional<std::chrono::steady_clock::time_point> last_check;  // when the last check began
  bool settled = false;  // a check ended in a final outcome
};

inline constexpr std::string_view kGsiConfigFileName = "gamestate_integration_orlu.cfg";
inline constexpr std::string_view kLegacyGsiConfigFileName = "gamestate_integration_tolvaric.cfg";
inline constexpr std::string_view kGsiConfigRootName = "ORLU Game State Integration";
inline constexpr std::string_view kLegacyGsiConfigRootName = "Dota 2 Integration Configuration";
inline constexpr std::string_view kGsiEndpointUri = "http://127.0.0.1:7800/gsi/";
inline constexpr std::chrono::seconds kGsiConfigRecheckInterval{30};
inline constexpr std::size_t kGsiConfigMaxBytes = 65536;

// The file's exact 216 bytes.
extern const std::string_view kGsiConfigText;

// The folder below the installation folder that the game reads these files from.
platform::Path gsi_config_folder(const platform::Path& installation_folder);

// Checks and repairs the file below `installation_folder` at most once every 30 seconds until a
// check settles; a new folder checks at once, no folder resets the state. `game_running` is
// reported as restart_required. Runs on the watcher's poll thread under the watcher's lock.
void ensure_gsi_config(GsiConfigState& state,
                       const std::optional<platform::Path>& installation_folder, bool game_running,
                       std::chrono::steady_clock::time_point now,
                       platform::FileSystem& fs = platform::real_file_system());

// Reads a configuration file of at most 65,536 bytes of UTF-8.
Result<std::string> read_gsi_config_text(const platform::Path& path,
                                         platform::FileSystem& fs = platform::real_file_system());

// "uri" is the local endpoint and "data"/"provider", "map" and "player" are each "1".
bool gsi_config_is_current(const KeyValuesDocument& document);

// True when some "data"/key of `keys` is missing or not exactly "1".
bool gsi_data_key_disabled(const KeyValuesDocument& document,
                           std::initializer_list<std::string_view> keys);

// Writes the file's text through a temporary file beside it and renames it into place, so the
// folder never lacks a complete file and a failure leaves the earlier file untouched.
Status write_gsi_config(const platform::Path& path,
                        platform::FileSystem& fs = platform::real_file_system());

}  // namespace orlu::console_status
