#include "dota_installation/steam_roots.h"

#include <algorithm>
#include <array>

#include "dota_installation/library_folders.h"
#include "support/keyvalues.h"
#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu::dota {
namespace {

// Steam's registry file holds a few kilobytes; anything far larger is not one.
constexpr std::size_t kRegistryFileBytes = 4 * 1024 * 1024;

constexpr std::array<std::string_view, 5> kSteamKey = {"Registry", "HKCU", "Software", "Valve",
                                                       "Steam"};

// Finds the first value named `value_name` directly in the block that `key_path` reaches.
class RegistryValueFinder final : public KeyValuesVisitor {
 public:
  RegistryValueFinder(std::span<const std::string_view> key_path, std::string_view value_name)
      : key_path_(key_path), value_name_(value_name) {}

  bool block(std::string_view key) override {
    if (matched_ == depth_ && matched_ < key_path_.size() &&
        equals_ignore_ascii_case(key, key_path_[matched_])) {
      ++matched_;
    }
    ++depth_;
    return true;
  }
  // A "}" with no block open ends the search.
  bool block_end() override {
    if (depth_ == 0)
      return false;
    --depth_;
    matched_ = std::min(matched_, depth_);
    return true;
  }
  bool value(std::string_view key, std::string_view value) override {
    if (matched_ == key_path_.size() && depth_ == matched_ &&
        equals_ignore_ascii_case(key, value_name_)) {
      found = value;
      return false;
    }
    return true;
  }

  std::optional<std::string_view> found;

 private:
  std::span<const std::string_view> key_path_;
  std::string_view value_name_;
  std::size_t depth_ = 0;    // blocks entered so far
  std::size_t matched_ = 0;  // how many leading ones follow `key_path`
};

// The homes of a sandboxed Steam below the user's home: the Flatpak's and the snap's.
constexpr std::array<std::array<std::string_view, 3>, 2> kSandboxedHomes = {{
    {".var", "app", "com.valvesoftware.Steam"},
    {"snap", "steam", "common"},
}};

}  // namespace

std::optional<std::string> read_registry_string(std::string_view registry_text,
                                                std::span<const std::string_view> key_path,
                                                std::string_view value_name) {
  RegistryValueFinder finder(key_path, value_name);
  (void)read_keyvalues(registry_text, KeyValuesDialect::lenient, finder);
  if (!finder.found)
    return std::nullopt;
  std::string value = unescape_doubled_backslashes(utf8::decode_lossy(*finder.found));
  if (trim(value).empty())
    return std::nullopt;
  return value;
}

namespace {

// The "SteamPath" recorded in `home`'s ".steam/registry.vdf", when there is one.
std::optional<std::string> recorded_steam_path(const platform::Path& home,
                                               platform::FileSystem& files) {
  auto text = files.read_file(home / ".steam" / "registry.vdf", kRegistryFileBytes);
  if (!text)
    return std::nullopt;
  return read_registry_string(*text, kSteamKey, "SteamPath");
}

// A home's Steam folders: the recorded one, then ".steam/steam" and ".steam/root"; the data
// folder's "Steam" is added by the caller, as only the user's own home has XDG_DATA_HOME.
void add_home_roots(const platform::Path& home, platform::FileSystem& files,
                    std::vector<platform::Path>& roots) {
  if (auto steam_path = recorded_steam_path(home, files))
    roots.emplace_back(*steam_path);
  roots.push_back(home / ".steam" / "steam");
  roots.push_back(home / ".steam" / "root");
}

}  // namespace

std::vector<platform::Path> steam_root_candidates(const platform::Environment& env,
                                                  platform::FileSystem& files) {
  std::vector<platform::Path> roots;
  const auto home_text = env.get("HOME");
  const bool home_usable = home_text && platform::Path(*home_text).is_absolute();
  const platform::Path home = home_usable ? platform::Path(*home_text) : platform::Path();
  if (home_usable)
    add_home_roots(home, files, roots);
  if (auto xdg = env.get("XDG_DATA_HOME"); xdg && platform::Path(*xdg).is_absolute()) {
    roots.push_back(platform::Path(*xdg) / "Steam");
  } else if (home_usable) {
    roots.push_back(home / ".local" / "share" / "Steam");
  }
  if (!home_usable)
    return roots;
  // A Flatpak or snap Steam keeps the same layout below a home of its own.
  for (const auto& parts : kSandboxedHomes) {
    platform::Path sandbox = home;
    for (const std::string_view part : parts)
      sandbox /= std::string(part);
    add_home_roots(sandbox, files, roots);
    roots.push_back(sandbox / ".local" / "share" / "Steam");
  }
  return roots;
}

}  // namespace orlu::dota
