/*
 * Locates, parses, writes and tidies up after the small JSON file that keeps the chosen
 * console-log path. Loading chains the location, a size-capped read and the parser, and a failure
 * at any step becomes an empty optional, so the caller picks the fallback. Saving replaces the
 * file through a temporary one named after the process, and the clean-up finds such files by the
 * same prefix and suffix; the two must keep agreeing on that name.
 */
#include "console_status/console_log_config.h"

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/leftover_files.h"
#include "support/utf8.h"

namespace orlu::console_status {
namespace {

// The file holds one path; anything far larger is not a configuration file.
constexpr std::size_t kMaxConfigBytes = 1024 * 1024;

// A save's temporary file is "." + the file's name + "." + the saving process's ID + ".tmp".
std::string temp_name_prefix() {
  return "." + std::string(kConsoleLogConfigFileName) + ".";
}
constexpr std::string_view kTempNameSuffix = ".tmp";

}  // namespace

Result<platform::Path> console_log_config_path(const platform::Environment& env) {
  auto folder = platform::application_data_directory(env);
  if (!folder)
    return error(folder.error());
  return *folder / std::string(kConsoleLogConfigFileName);
}

std::optional<std::string> parse_console_log_config(std::string_view bytes) {
  // The JSON reader would skip a byte-order mark; the file format does not allow one.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || !utf8::is_valid(bytes))
    return std::nullopt;
  // The parsed object keeps one value per key, so a repeated key can only be noticed during
  // parsing: {"path":"a","path":"b"} counts 2 and is refused.
  int path_keys = 0;
  const auto count_path_keys = [&](int depth, nlohmann::json::parse_event_t event,
                                   nlohmann::json& parsed) {
    // Depth 1 is a key of the outermost object; the inner key of {"x":{"path":"a"}} comes at depth
    // 2 and is not counted.
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed == "path")
      ++path_keys;
    // Answering false would drop the element from the parsed value; the callback only counts.
    return true;
  };
  // With exceptions turned off, malformed text gives a discarded value, which is neither object
  // nor array and so reaches the last return.
  const nlohmann::json value = nlohmann::json::parse(bytes, count_path_keys, false);
  if (value.is_object()) {
    const auto path = value.find("path");
    if (path_keys != 1 || path == value.end() || !path->is_string())
      return std::nullopt;
    return path->get<std::string>();
  }
  if (value.is_array() && value.size() == 1 && value[0].is_string())
    return value[0].get<std::string>();
  return std::nullopt;
}

std::string format_console_log_config(std::string_view path) {
  const nlohmann::json document = {{"path", std::string(path)}};
  // The replace handler writes U+FFFD for invalid UTF-8 in the path, where the default handler
  // would throw.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> load_console_log_path(const platform::Environment& env,
                                                 platform::FileSystem& files) {
  const auto config_file = console_log_config_path(env);
  if (!config_file)
    return std::nullopt;
  const auto bytes = files.read_file(*config_file, kMaxConfigBytes);
  if (!bytes)
    return std::nullopt;
  return parse_console_log_config(*bytes);
}

Status save_console_log_path(const platform::Path& config_file, std::string_view path,
                             platform::FileSystem& files) {
  const std::string temp_name = temp_name_prefix() +
                                std::to_string(platform::current_process_id()) +
                                std::string(kTempNameSuffix);
  // A temporary file left by a crashed run with the same process ID would block the write.
  const platform::Path leftover = config_file.parent_path() / temp_name;
  // Without a parent folder the leftover would be a bare name, so nothing is looked up or removed.
  // The removal's result is ignored: the status returned is that of the replacement below.
  if (!config_file.parent_path().empty() && files.exists(leftover))
    (void)files.remove_file(leftover);
  return platform::replace_file_atomically(files, config_file, format_console_log_config(path),
                                           temp_name, "missing parent");
}

void remove_save_leftovers(const platform::Path& config_file, platform::FileSystem& files,
                           platform::ProcessTable& processes) {
  if (config_file.parent_path().empty())
    return;
  platform::remove_leftovers_of_ended_processes(
      files, processes, platform::current_process_id(), config_file.parent_path(),
      [prefix = temp_name_prefix()](std::string_view name) {
        // For ".console-log.json.1234.tmp" the part between prefix and suffix is 1234, the process
        // whose end decides whether the file goes.
        return platform::process_id_between(name, prefix, kTempNameSuffix);
      });
}

}  // namespace orlu::console_status
