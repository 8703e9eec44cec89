/*
 * Finds the name a process should be known by, first from its executable's path and then from its
 * first command-line argument. The second source serves when the path is unavailable or names a
 * Wine loader, which says nothing about the program it runs.
 */
#include "dota_installation/process_image.h"

#include <array>
#include <string_view>

namespace orlu::dota {
namespace {

// Exact, case-sensitive match on the whole name.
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

// The last component of a Windows or Unix path.
std::string_view file_name_of(std::string_view path) {
  // Splits at both separators, since a Unix path type would not split a Windows path:
  // "C:\games\dota2.exe" gives "dota2.exe".
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::optional<std::string> process_image_name(platform::ProcessTable& processes,
                                              std::uint32_t pid) {
  if (pid == 0) {
    return std::nullopt;
  }
  std::string name;
  if (const std::optional<platform::Path> path = processes.image_path(pid)) {
    name = path->filename().string();
  }
  // A replaced executable reads as "name (deleted)".
  constexpr std::string_view kDeleted = " (deleted)";
  // Stripped before the loader test, so a replaced Wine loader is still recognised. "dota2
  // (deleted)" becomes "dota2"; a name that is nothing but the suffix is kept.
  if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) {
    name.resize(name.size() - kDeleted.size());
  }
  if (!name.empty() && !is_wine_loader(name)) {
    return name;
  }
  if (const std::optional<std::string> first = processes.first_argument(pid)) {
    // An argument that is empty or ends in a separator has no file name and yields no result.
    if (const std::string_view program = file_name_of(*first); !program.empty()) {
      return std::string(program);
    }
  }
  return std::nullopt;
}

}  // namespace orlu::dota
