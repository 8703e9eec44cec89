/*
 * Answers questions about a process from its /proc entries, opened afresh on each call. A process
 * may exit at any moment, so an unreadable entry is an ordinary answer and not an error.
 */
#include "platform/desktop/proc_processes.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace orlu::platform::desktop {
namespace {

std::string proc_path(std::uint32_t pid, std::string_view entry) {
  return "/proc/" + std::to_string(pid) + "/" + std::string(entry);
}

bool is_wine_loader(std::string_view name) {
  constexpr std::array<std::string_view, 4> kLoaders = {"wine", "wine64", "wine-preloader",
                                                        "wine64-preloader"};
  for (const std::string_view loader : kLoaders) {
    if (name == loader) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool process_is_running(std::uint32_t pid) {
  if (pid == 0) {
    return false;
  }
  std::ifstream stat(proc_path(pid, "stat"));
  std::string line;
  if (!std::getline(stat, line)) {
    return false;
  }
  // The state follows the command name, which ends at the last ')'.
  const std::size_t close = line.rfind(')');
  // In "7 (a) b) S 1" the last ')' is at index 7 and the state 'S' at index 9; a line cut short
  // before the state counts as not running.
  if (close == std::string::npos || close + 2 >= line.size()) {
    return false;
  }
  const char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

std::optional<std::string> process_image_name(std::uint32_t pid) {
  std::error_code failure;
  const std::filesystem::path exe = std::filesystem::read_symlink(proc_path(pid, "exe"), failure);
  std::string name = failure ? std::string() : exe.filename().string();
  // A replaced executable reads as "name (deleted)".
  constexpr std::string_view kDeleted = " (deleted)";
  if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) {
    name.resize(name.size() - kDeleted.size());
  }
  if (!name.empty() && !is_wine_loader(name)) {
    return name;
  }
  // Reached for Wine loaders and also when the exe link can't be read, as with another user's
  // process. The kernel cuts comm to 15 characters, so longer names come back shortened.
  std::ifstream comm(proc_path(pid, "comm"));
  std::string command;
  if (std::getline(comm, command) && !command.empty()) {
    return command;
  }
  return std::nullopt;
}

}  // namespace orlu::platform::desktop
