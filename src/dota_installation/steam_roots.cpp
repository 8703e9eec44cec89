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

std::vector<platform::Path> steam_root_candidates(const platform::Environment& env,
                                                  platform::FileSystem& files) {
  std::vector<platform::Path> roots;
  const auto home = env.get("HOME");
  const bool home_usable = home && platform::Path(*home).is_absolute();
  if (home_usable) {
    const platform::Path dot_steam = platform::Path(*home) / ".steam";
    if (auto text = files.read_file(dot_steam / "registry.vdf", kRegistryFileBytes)) {
      if (auto steam_path = read_registry_string(*text, kSteamKey, "SteamPath"))
        roots.emplace_back(*steam_path);
    }
    roots.push_back(dot_steam / "steam");
    roots.push_back(dot_steam / "root");
  }
  if (auto xdg = env.get("XDG_DATA_HOME"); xdg && platform::Path(*xdg).is_absolute()) {
    roots.push_back(platform::Path(*xdg) / "Steam");
  } else if (home_usable) {
    roots.push_back(platform::Path(*home) / ".local" / "share" / "Steam");
  }
  return roots;
}

}  // namespace orlu::dota
