// Where Steam may be installed: the folder Steam records for itself, then its usual folders.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"

namespace orlu::dota {

// The text value `value_name` in the block reached by `key_path` (keys compared with ASCII
// letters in any case) of Steam's registry file; empty when missing or only white space.
// The value is given exactly as written, doubled backslashes made single.
std::optional<std::string> read_registry_string(std::string_view registry_text,
                                                std::span<const std::string_view> key_path,
                                                std::string_view value_name);

// Steam's folders in the order they are tried: the "SteamPath" recorded in
// "~/.steam/registry.vdf", then "~/.steam/steam", "~/.steam/root" and "$XDG_DATA_HOME/Steam"
// (default "~/.local/share/Steam"); then the same four below the home of a Flatpak Steam
// ("~/.var/app/com.valvesoftware.Steam") and of a snap Steam ("~/snap/steam/common"), with
// ".local/share/Steam" for the data folder. Duplicates are kept; missing values are left out.
std::vector<platform::Path> steam_root_candidates(const platform::Environment& env,
                                                  platform::FileSystem& files);

}  // namespace orlu::dota
