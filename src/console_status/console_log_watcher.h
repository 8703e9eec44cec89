// The console-log watcher: follows the game's console log while the game runs, tracks the
// current match and the last "status" roster, and tells the page through events.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console_status/console_log_json.h"
#include "console_status/console_log_lines.h"
#include "console_status/console_log_system.h"
#include "console_status/gsi_config_installer.h"
#include "console_status/line_recognition.h"
#include "console_status/probe_request.h"
#include "platform/environment.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "support/event_sink.h"
#include "support/guarded.h"

namespace orlu::console_status {

// Where the log lies when neither the configuration file nor discovery says otherwise.
inline constexpr std::string_view kWindowsDefaultConsoleLogPath =
    "C:\\Program Files (x86)\\Steam\\steamapps\\common\\dota 2 beta\\game\\dota\\console.log";

inline constexpr std::size_t kStartupScanBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kRecoveryScanBytes = 1024 * 1024;
// Most bytes taken from the log in one pass; a larger backlog is read over the next passes.
inline constexpr std::size_t kMaxIncrementBytes = 16 * 1024 * 1024;

// The default path below the usual Steam folder of this system ("~/.steam/steam"); the Windows
// default when the home folder is unknown.
std::string default_console_log_path(const platform::Environment& env);

struct ConsoleLogWatcher {
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit ConsoleLogWatcher(std::string path = std::string(kWindowsDefaultConsoleLogPath));

  std::string log_path;
  std::optional<platform::FileIdentity> file_identity;  // of the file the reader is positioned in
  std::uint64_t read_offset = 0;
  PendingLine pending_bytes;  // bytes after the last newline
  StatusParserState status_parser;
  ConsoleStatusSnapshot last_status;
  std::optional<std::uint64_t> current_match_id;
  std::optional<std::uint32_t> current_viewer_dota_id;
  std::optional<std::uint32_t> match_line_time;  // seconds into the year
  std::optional<std::uint32_t> dota_pid;
  std::uint64_t dota_start_time = 0;  // with `dota_pid`: a reused ID is not the game
  std::optional<platform::Path> dota_root;
  GsiConfigState gsi_installer;
  std::optional<TimePoint> last_probe;
  std::optional<TimePoint> last_tail_scan;
  bool tail_scanned = false;
  bool discovery_done = false;
  bool dota_running = false;
  bool install_known = false;
  bool log_present = false;
  bool missing_logged = false;
  std::uint8_t probe_misses = 0;
  // Counts of the changes that the page's commands make while a pass runs without the lock: the
  // pass takes the command's path or status instead of its own stale copy.
  std::uint64_t path_changes = 0;
  std::uint64_t status_changes = 0;
};

using ConsoleLogWatcherCell = Guarded<ConsoleLogWatcher>;

// What the watcher and its commands use of the application: the system, the page's events,
// the environment that locates the application data directory, the file system, and the signs
// that the game may have started (none: the probe keeps to its period).
struct ConsoleLogHost {
  ConsoleWatcherSystem& system;
  EventSink& events;
  const platform::Environment& environment;
  platform::FileSystem& files;
  ProbeRequest* probe_request = nullptr;
};

// Forgets the file position, identity, unfinished line and "status" block; keeps the path, the
// tracked match and the last status.
void reset_reader(ConsoleLogWatcher& watcher);

// Forgets the tracked match, emitting "match-reset" when there was one.
void forget_match(ConsoleLogWatcher& watcher, EventSink& events);

// Stores and emits `snapshot` when it differs from the last status.
void emit_console_status(ConsoleLogWatcher& watcher, EventSink& events,
                         const ConsoleStatusSnapshot& snapshot);

// Takes a match named by a line (with its time, when it had one) for the reason word
// "startup", "recovery" or "incremental".
void on_match_id_detected(ConsoleLogWatcher& watcher, EventSink& events,
                          const MatchDetection& detection, std::optional<std::uint32_t> line_time,
                          std::string_view reason);

// Whether a pass at `now` would do anything: probe (when due) or follow the log (while the game
// runs). A pass without work changes nothing and sends nothing.
bool pass_has_work(const ConsoleLogWatcher& watcher, ConsoleLogWatcher::TimePoint now);

// One pass: the process and installation probe when it is due, then, while the game runs, the
// log file. Works on the poll thread's own copy of the watcher (see `console_watcher_pass`).
void console_watcher_tick(const ConsoleLogHost& host, ConsoleLogWatcher& watcher);

}  // namespace orlu::console_status
