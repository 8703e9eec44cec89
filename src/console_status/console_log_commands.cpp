/*
 * Implements the commands that read and change the console log path, report the last status and
 * match, and reread the log on demand. They share one locked watcher record, and each answers with
 * an error if its lock cannot be taken. Changing the path writes the config file first and touches
 * the record afterwards. A reread copies the path out, scans the file unlocked, then stores and
 * announces the result.
 */
#include "console_status/console_log_commands.h"

#include "console_status/console_log_config.h"
#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu::console_status {
namespace {

constexpr std::string_view kWatcherUnavailable = "console watcher unavailable";
constexpr std::string_view kEmptyPath = "Путь к console.log не может быть пустым";
// The reread reads at most the log's last 16 MiB, like the watcher's start-up scan, so that a
// huge file cannot exhaust memory.
constexpr std::size_t kRereadBytes = 16 * 1024 * 1024;

Error unavailable() {
  return error(std::string(kWatcherUnavailable));
}

// File problems become a snapshot instead of an error, so the caller can store and show them like
// any other status.
ConsoleStatusSnapshot last_status_block_of(ConsoleWatcherSystem& system, const std::string& path) {
  const platform::FileQuery query = system.query_file(path);
  if (query.outcome == platform::FileQuery::Outcome::not_found)
    return plain_snapshot(ConsoleReadState::file_not_found, kFileNotFoundMessage);
  if (query.outcome == platform::FileQuery::Outcome::failed)
    return error_snapshot(std::string(kReadErrorPrefix) + query.error_text);
  const std::uint64_t size = query.facts.size;
  // A 20 MiB log is read from offset 4 MiB, while a log of 16 MiB or less is read from 0.
  const std::uint64_t start = size > kRereadBytes ? size - kRereadBytes : 0;
  const platform::FileRange range = system.read_file_range(path, start, kRereadBytes);
  // Checked again because the file can vanish between the size query and the read.
  if (range.outcome == platform::FileRange::Outcome::not_found)
    return plain_snapshot(ConsoleReadState::file_not_found, kFileNotFoundMessage);
  if (range.outcome != platform::FileRange::Outcome::ok)
    return error_snapshot(std::string(kReadErrorPrefix) + range.error_text);
  std::string_view bytes = range.bytes;
  if (start > 0) {
    // Drop the line the window cut through.
    const std::size_t newline = bytes.find('\n');
    // With no newline in the whole window there is no complete line start, so everything is
    // dropped and the result is the waiting snapshot.
    bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
  }
  const std::string text = utf8::decode_lossy(bytes);
  StatusParserState parser;
  // The parser carries state from line to line, so lines must go in file order. Only the last
  // block it holds at the end is used.
  for (const std::string_view line : split_console_lines(text))
    (void)parse_status_line(parser, line);
  if (!parser.last_block)
    return plain_snapshot(ConsoleReadState::waiting, kWaitingForStatusMessage);
  return build_status_snapshot(*parser.last_block);
}

}  // namespace

Result<nlohmann::json> read_console_log_config(ConsoleLogWatcherCell& watcher) {
  auto lock = watcher.lock();
  if (!lock)
    return unavailable();
  return nlohmann::json{{"path", (*lock)->log_path}};
}

Result<nlohmann::json> apply_console_log_path(std::string_view path, const ConsoleLogHost& host,
                                              ConsoleLogWatcherCell& watcher) {
  // The trimmed text is what gets checked, saved, stored and returned, so a path of spaces alone
  // is refused.
  const std::string trimmed(trim(path));
  if (trimmed.empty())
    return error(std::string(kEmptyPath));
  const auto config_file = console_log_config_path(host.environment);
  if (!config_file)
    return error(config_file.error());
  // A bare file name has no parent folder, and then there is nothing to create.
  if (const platform::Path folder = config_file->parent_path(); !folder.empty()) {
    if (Status made = host.files.create_directories(folder); !made)
      return error(made.error());
  }
  // Saved before the watcher changes, so a failed write leaves it on its old path. If the lock
  // below fails, however, the new path is already on disk.
  if (Status saved = save_console_log_path(*config_file, trimmed, host.files); !saved)
    return error(saved.error());

  auto lock = watcher.lock();
  if (!lock)
    return unavailable();
  ConsoleLogWatcher& state = **lock;
  state.log_path = trimmed;
  // Path, counter and reader reset change under one lock, so no other holder of the lock sees the
  // new path with the old reading state.
  ++state.path_changes;
  reset_reader(state);
  // Sent after the reset, so the page receives the status as the reset left it.
  host.events.emit(kConsoleStatusEvent, to_json(state.last_status));
  return nlohmann::json{{"path", trimmed}};
}

Result<nlohmann::json> console_status_snapshot(ConsoleLogWatcherCell& watcher) {
  auto lock = watcher.lock();
  if (!lock)
    return unavailable();
  return to_json((*lock)->last_status);
}

Result<nlohmann::json> current_match_context(ConsoleLogWatcherCell& watcher) {
  auto lock = watcher.lock();
  if (!lock)
    return unavailable();
  const ConsoleLogWatcher& state = **lock;
  // No known match is a normal answer, JSON null, and not an error.
  if (!state.current_match_id)
    return nlohmann::json(nullptr);
  return to_json(
      CurrentMatchContext{*state.current_match_id, state.current_viewer_dota_id, "snapshot"});
}

Result<nlohmann::json> reread_console_status(const ConsoleLogHost& host,
                                             ConsoleLogWatcherCell& watcher) {
  // Only the path is copied under the lock; reading and parsing up to 16 MiB while holding it
  // would block the other users of the watcher.
  std::string path;
  {
    auto lock = watcher.lock();
    if (!lock)
      return unavailable();
    path = (*lock)->log_path;
  }
  ConsoleStatusSnapshot snapshot = last_status_block_of(host.system, path);
  auto lock = watcher.lock();
  if (!lock)
    return unavailable();
  (*lock)->last_status = snapshot;
  ++(*lock)->status_changes;
  // Emitted while the lock is still held, so events leave in the same order as the statuses were
  // stored.
  host.events.emit(kConsoleStatusEvent, to_json(snapshot));
  return to_json(snapshot);
}

}  // namespace orlu::console_status
