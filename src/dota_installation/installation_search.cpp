#include "dota_installation/installation_search.h"

#include <string>
#include <unordered_set>

#include "dota_installation/library_folders.h"
#include "platform/file_identity.h"
#include "support/keyvalues.h"
#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu::dota {
namespace {

constexpr std::string_view kInstallFolderName = "dota 2 beta";
// A library's apps folder, and its older spelling kept by older Linux installs.
constexpr std::string_view kAppsFolderName = "steamapps";
constexpr std::string_view kOlderAppsFolderName = "SteamApps";
// The game's manifest in the apps folder; its "installdir" names the game's folder.
constexpr std::string_view kManifestName = "appmanifest_570.acf";
// A library list or a manifest holds a few kilobytes; a file far larger is treated as unreadable.
constexpr std::size_t kLibraryListBytes = 4 * 1024 * 1024;
constexpr std::size_t kManifestBytes = 1024 * 1024;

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

// The libraries in the order found, each distinct path once, at most `kMaxSteamLibraries`.
class LibraryList {
 public:
  // False once the list is full.
  bool add(const platform::Path& path) {
    if (paths_.size() >= kMaxSteamLibraries)
      return false;
    if (seen_.insert(normalized_path(path.native())).second)
      paths_.push_back(path);
    return true;
  }
  const std::vector<platform::Path>& paths() const { return paths_; }

 private:
  std::vector<platform::Path> paths_;
  std::unordered_set<std::string> seen_;
};

// The library's apps folder: "steamapps", or "SteamApps" where only that exists.
platform::Path apps_folder_of(const platform::Path& library) {
  const platform::Path current = library / std::string(kAppsFolderName);
  const platform::Path older = library / std::string(kOlderAppsFolderName);
  if (!platform::is_existing_directory(current) && platform::is_existing_directory(older))
    return older;
  return current;
}

// The "installdir" of the game's manifest when it is one plain folder name; a value that would
// lead out of the games folder ("..", a separator) is not taken.
std::optional<std::string> manifest_install_folder(const platform::Path& apps,
                                                   platform::FileSystem& files) {
  auto text = files.read_file(apps / std::string(kManifestName), kManifestBytes);
  if (!text || !utf8::is_valid(*text))
    return std::nullopt;
  const Result<KeyValuesDocument> manifest = parse_keyvalues(*text);
  if (!manifest)
    return std::nullopt;
  const auto folder = find_keyvalue(*manifest, {"installdir"});
  if (!folder || trim(*folder).empty() || *folder == "." || *folder == ".." ||
      folder->find_first_of("/\\") != std::string_view::npos ||
      folder->find('\0') != std::string_view::npos)
    return std::nullopt;
  return std::string(*folder);
}

// The game's folder in `library`: the one its manifest names, else "dota 2 beta".
std::optional<platform::Path> game_folder_in(const platform::Path& library,
                                             platform::FileSystem& files) {
  const platform::Path apps = apps_folder_of(library);
  const platform::Path games = apps / "common";
  if (auto named = manifest_install_folder(apps, files)) {
    if (platform::is_existing_directory(games / *named))
      return games / *named;
  }
  const platform::Path usual = games / std::string(kInstallFolderName);
  if (platform::is_existing_directory(usual))
    return usual;
  return std::nullopt;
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
  LibraryList libraries;
  std::unordered_set<std::string> read_lists;
  for (const platform::Path& steam : steam_folders) {
    if (!libraries.add(steam))
      break;
    // A Steam folder named twice has its list read once.
    if (!read_lists.insert(normalized_path(steam.native())).second)
      continue;
    auto text = files.read_file(apps_folder_of(steam) / "libraryfolders.vdf", kLibraryListBytes);
    if (!text || !utf8::is_valid(*text))
      continue;
    for (const std::string& path : library_paths_from_vdf(*text)) {
      if (!libraries.add(platform::Path(path)))
        break;
    }
  }
  for (const platform::Path& library : libraries.paths()) {
    if (auto root = game_folder_in(library, files))
      return DotaInstallation{std::nullopt, *root, console_log_below(*root), std::nullopt, false};
  }
  return std::nullopt;
}

}  // namespace orlu::dota
