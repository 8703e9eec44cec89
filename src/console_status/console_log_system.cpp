/*
 * Connects the console watcher's system interface to the real machine by forwarding each call to
 * the platform and game-installation functions, supplying the real process table, environment,
 * file system and clock where they are needed. The object has no fields, so nothing is remembered
 * here between calls; the configuration state that changes belongs to the caller.
 */
#include "console_status/console_log_system.h"

#include "dota_installation/steam_roots.h"
#include "platform/clock.h"
#include "platform/environment.h"

namespace orlu::console_status {
namespace {

class RealConsoleWatcherSystem final : public ConsoleWatcherSystem {
 public:
  dota::DotaProcess find_dota_process() override {
    return dota::find_dota_process(platform::real_process_table());
  }
  bool is_process_alive(const platform::ProcessIdentity& process) override {
    return platform::real_process_table().is_alive(process);
  }
  std::optional<std::uint32_t> process_age_seconds(
      const platform::ProcessIdentity& process) override {
    return platform::real_process_table().age_seconds(process);
  }
  std::vector<platform::Path> steam_root_candidates() override {
    return dota::steam_root_candidates(platform::real_environment(), platform::real_file_system());
  }
  // Searches the folders it is handed and does not gather them itself; the caller can get them
  // from steam_root_candidates.
  std::optional<dota::DotaInstallation> find_dota_in_steam_libraries(
      const std::optional<platform::Path>& image_path,
      const std::vector<platform::Path>& steam_folders) override {
    return dota::find_dota_in_steam_libraries(image_path, steam_folders,
                                              platform::real_file_system());
  }
  void ensure_gsi_config(GsiConfigState& state,
                         const std::optional<platform::Path>& installation_folder,
                         bool game_running, TimePoint now) override {
    // The namespace must be spelled out: a bare name would find this member first and the call
    // would recurse without end. The same holds for the other forwards to functions of the same
    // name.
    console_status::ensure_gsi_config(state, installation_folder, game_running, now);
  }
  platform::FileQuery query_file(const platform::Path& path) override {
    return platform::query_file(path);
  }
  platform::FileRange read_file_range(const platform::Path& path, std::uint64_t offset,
                                      std::size_t max_bytes) override {
    return platform::read_file_range(path, offset, max_bytes);
  }
  // Steady time suits measuring intervals because changes to the system clock do not move it;
  // local_now gives the calendar time instead.
  TimePoint steady_now() override { return platform::real_clock().steady_now(); }
  platform::LocalDateTime local_now() override { return platform::local_time_now(); }
};

}  // namespace

ConsoleWatcherSystem& real_console_watcher_system() {
  // Built on the first call, with initialization that the language makes thread-safe; later calls
  // return the same object.
  static RealConsoleWatcherSystem instance;
  return instance;
}

}  // namespace orlu::console_status
