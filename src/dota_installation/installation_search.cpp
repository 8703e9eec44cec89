#include "dota_installation/installation_search.h"

#include <algorithm>
#include <string>

#include "dota_installation/library_folders.h"
#include "platform/file_identity.h"
#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu::dota {
namespace {

constexpr std::string_view kInstallFolderName = "dota 2 beta";
// A library list holds a few kilobytes; a file far larger is treated as unreadable.
constexpr std::size_t kLibraryListBytes = 4 * 1024 * 1024;

std::optional<platform::Path> install_folder_in(const platform::Path& image_path) {
  const std::vector<platform::Path> parts(image_path.begin(), image_path.end());
  // The path itself first, then each ancestor up to the root.
  for (std::size_t count = parts.size(); count > 0; --count) {
    const std::string name = utf8::decode_lossy(parts[count - 1].string());
    if (!equals_ignore_ascii_case(name, kInstallFolderName))
      continue;
    platform::Path root;
    for (std::size_t i = 0; i < count; ++i)
      root /= parts[i];
    return root;
  }
  return std::nullopt;
}

void add_library(std::vector<platform::Path>& libraries, const platform::Path& path) {
  const bool seen = std::any_of(libraries.begin(), libraries.end(), [&](const platform::Path& p) {
    return same_path(p.native(), path.native());
  });
  if (!seen)
    libraries.push_back(path);
}

}  // namespace

platform::Path console_log_below(const platform::Path& root) {
  return root / "game" / "dota" / "console.log";
}

std::optional<DotaInstallation> find_dota_in_steam_libraries(
    const std::optional<platform::Path>& image_path,
    const std::vector<platform::Path>& steam_folders, platform::FileSystem& files) {
  if (image_path) {
    if (auto root = install_folder_in(*image_path)) {
      return DotaInstallation{image_path, *root, console_log_below(*root), std::nullopt, true};
    }
  }
  std::vector<platform::Path> libraries;
  std::vector<platform::Path> read_lists;
  for (const platform::Path& steam : steam_folders) {
    add_library(libraries, steam);
    // A Steam folder named twice has its list read once.
    const bool already_read =
        std::any_of(read_lists.begin(), read_lists.end(),
                    [&](const platform::Path& p) { return same_path(p.native(), steam.native()); });
    if (already_read)
      continue;
    read_lists.push_back(steam);
    auto text = files.read_file(steam / "steamapps" / "libraryfolders.vdf", kLibraryListBytes);
    if (!text || !utf8::is_valid(*text))
      continue;
    for (const std::string& path : library_paths_from_vdf(*text))
      add_library(libraries, platform::Path(path));
  }
  for (const platform::Path& library : libraries) {
    const platform::Path root = library / "steamapps" / "common" / std::string(kInstallFolderName);
    if (platform::is_existing_directory(root))
      return DotaInstallation{std::nullopt, root, console_log_below(root), std::nullopt, false};
  }
  return std::nullopt;
}

}  // namespace orlu::dota
