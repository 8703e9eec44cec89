// What the console watcher asks of the system: the game process and installation, the log file,
// the game's configuration file and the clocks. Tests give a fake; the program the real one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console_status/gsi_config_installer.h"
#include "dota_installation/dota_process.h"
#include "dota_installation/installation_search.h"
#include "platform/file_identity.h"
#include "platform/file_range.h"
#include "platform/local_time.h"
#include "platform/processes.h"

namespace orlu::console_status {

class ConsoleWatcherSystem {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~ConsoleWatcherSystem() = default;

  virtual dota::DotaProcess find_dota_process() = 0;
  virtual bool is_process_alive(const platform::ProcessIdentity& process) = 0;
  virtual std::optional<std::uint32_t> process_age_seconds(
      const platform::ProcessIdentity& process) = 0;
  virtual std::vector<platform::Path> steam_root_candidates() = 0;
  virtual std::optional<dota::DotaInstallation> find_dota_in_steam_libraries(
      const std::optional<platform::Path>& image_path,
      const std::vector<platform::Path>& steam_folders) = 0;
  virtual void ensure_gsi_config(GsiConfigState& state,
                                 const std::optional<platform::Path>& installation_folder,
                                 bool game_running, TimePoint now) = 0;
  virtual platform::FileQuery query_file(const platform::Path& path) = 0;
  virtual platform::FileRange read_file_range(const platform::Path& path, std::uint64_t offset,
                                              std::size_t max_bytes) = 0;
  virtual TimePoint steady_now() = 0;
  virtual platform::LocalDateTime local_now() = 0;
};

// The real processes, Steam folders, files and clocks. Safe from any thread.
ConsoleWatcherSystem& real_console_watcher_system();

}  // namespace orlu::console_status
