/*
 * Takes the last component of the process's image path, strips the mark of a replaced executable
 * and, when that leaves no name or a Wine loader's, falls back to a scan of the process list for
 * the same ID.
 */
#include "platform/process_image_name.h"

#include <array>
#include <string_view>

namespace orlu::platform {
namespace {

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

std::optional<std::string> command_name(ProcessTable& processes, std::uint32_t pid) {
  auto listed = processes.list();
  if (!listed) {
    return std::nullopt;
  }
  for (const ProcessEntry& entry : *listed) {
    if (entry.id.pid == pid && !entry.image_name.empty()) {
      return entry.image_name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> process_image_name(ProcessTable& processes, std::uint32_t pid) {
  if (pid == 0) {
    return std::nullopt;
  }
  std::string name;
  if (const std::optional<Path> path = processes.image_path(pid)) {
    name = path->filename().string();
  }
  // A replaced executable reads as "name (deleted)".
  constexpr std::string_view kDeleted = " (deleted)";
  // The strict size test keeps a name that is nothing but the suffix, so the cut cannot empty it.
  // "wine64 (deleted)" becomes "wine64" and is thus still recognised as a loader below.
  if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) {
    name.resize(name.size() - kDeleted.size());
  }
  if (!name.empty() && !is_wine_loader(name)) {
    return name;
  }
  return command_name(processes, pid);
}

}  // namespace orlu::platform
