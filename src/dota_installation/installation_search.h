// The search that turns the game's image path, or Steam's folders and their library lists, into
// the game's installation folder and console-log path.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/files.h"

namespace orlu::dota {

struct DotaInstallation {
  // The game process's image path when the installation was derived from it.
  std::optional<platform::Path> image_path;
  // The installation folder: the one the game's manifest names, usually "dota 2 beta".
  platform::Path root;
  // `root` / "game" / "dota" / "console.log".
  platform::Path console_log;
  // Left empty by the search; the watcher fills it from the process search.
  std::optional<std::uint32_t> pid;
  // True when derived from the image path, false when found in a Steam library.
  bool running = false;
};

// `root` / "game" / "dota" / "console.log".
platform::Path console_log_below(const platform::Path& root);

// From the image path when one is given and one of its folders is "dota 2 beta" (ASCII letters
// in any case); otherwise from the first library of `steam_folders` (each folder itself, then
// the libraries its "steamapps/libraryfolders.vdf" lists, each distinct path once) that holds
// the game: in its apps folder ("steamapps", or the older "SteamApps" where that is missing)
// the folder "common/<installdir>" that "appmanifest_570.acf" names, else "common/dota 2 beta".
// Reads each library list once, tests each library once, keeps no state and logs nothing;
// missing or unreadable files only leave entries out.
std::optional<DotaInstallation> find_dota_in_steam_libraries(
    const std::optional<platform::Path>& image_path,
    const std::vector<platform::Path>& steam_folders, platform::FileSystem& files);

}  // namespace orlu::dota
