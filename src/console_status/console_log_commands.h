// The page's console-log commands: the configured path, a new path, the last status, the
// tracked match, and the last "status" block read again from the log. Each body takes the
// watcher's lock only briefly (the poll thread holds it only to copy its state out and store the
// outcome back); files are read and written with it released, and the program runs the two
// bodies that touch files on its file worker, not the main thread.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "console_status/console_log_watcher.h"
#include "support/result.h"

namespace orlu::console_status {

// `get_console_log_config`: {"path": the path the watcher follows now}.
Result<nlohmann::json> read_console_log_config(ConsoleLogWatcherCell& watcher);

// `set_console_log_path`: stores the trimmed path in "console-log.json", points the watcher at
// it (the tracked match and last status stay) and emits "console-status"; {"path": …}.
Result<nlohmann::json> apply_console_log_path(std::string_view path, const ConsoleLogHost& host,
                                              ConsoleLogWatcherCell& watcher);

// `get_console_status_snapshot`: the last status.
Result<nlohmann::json> console_status_snapshot(ConsoleLogWatcherCell& watcher);

// `get_current_match_context`: the tracked match with source "snapshot", or null.
Result<nlohmann::json> current_match_context(ConsoleLogWatcherCell& watcher);

// `reread_last_status`: the last complete "status" block of the log's last 16 MiB (or the
// missing-file, error or waiting status), stored and emitted as "console-status".
Result<nlohmann::json> reread_console_status(const ConsoleLogHost& host,
                                             ConsoleLogWatcherCell& watcher);

}  // namespace orlu::console_status
