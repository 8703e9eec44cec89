// "console-log.json" in the application data directory: the console-log path the user chose.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "support/result.h"

namespace orlu::console_status {

inline constexpr std::string_view kConsoleLogConfigFileName = "console-log.json";

// The application data directory joined with "console-log.json".
Result<platform::Path> console_log_config_path(const platform::Environment& env);

// The path held by a configuration file's bytes: one JSON value, an object holding "path"
// exactly once with a text value (other keys ignored) or an array whose only element is the
// path text. Empty for anything else, a leading byte-order mark included.
std::optional<std::string> parse_console_log_config(std::string_view bytes);

// The file's text: {"path": …} with a two-space indent and no newline after the brace.
std::string format_console_log_config(std::string_view path);

// The path in the configuration file; empty when the folder is unknown or the file is missing,
// unreadable or invalid.
std::optional<std::string> load_console_log_path(const platform::Environment& env,
                                                 platform::FileSystem& files);

// Writes the configuration file through a temporary file renamed over it, so a crash leaves
// either the old or the new setting, never a cut file.
Status save_console_log_path(const platform::Path& config_file, std::string_view path,
                             platform::FileSystem& files);

// Removes the temporary files beside `config_file` of saves whose process no longer runs (a
// save cut by a kill); a running copy's stays.
void remove_save_leftovers(const platform::Path& config_file, platform::FileSystem& files,
                           platform::ProcessTable& processes);

}  // namespace orlu::console_status
