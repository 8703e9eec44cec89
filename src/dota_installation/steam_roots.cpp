#include "dota_installation/steam_roots.h"

#include <array>

#include "dota_installation/library_folders.h"
#include "support/keyvalues_tokens.h"
#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu::dota {
namespace {

// Steam's registry file holds a few kilobytes; anything far larger is not one.
constexpr std::size_t kRegistryFileBytes = 4 * 1024 * 1024;

constexpr std::array<std::string_view, 5> kSteamKey = {"Registry", "HKCU", "Software", "Valve",
                                                       "Steam"};

using Token = KeyValuesToken;

// Quoted strings and braces; anything else outside quotes is passed over, and an unclosed quote
// ends the list.
std::vector<Token> tokenize_blocks(std::string_view text) {
  std::vector<Token> tokens = tokenize_keyvalues(text, KeyValuesComments::not_allowed).tokens;
  std::erase_if(tokens, [](const Token& token) { return token.kind == Token::Kind::stray; });
  return tokens;
}

}  // namespace

std::optional<std::string> read_registry_string(std::string_view registry_text,
                                                std::span<const std::string_view> key_path,
                                                std::string_view value_name) {
  const std::vector<Token> tokens = tokenize_blocks(registry_text);
  // The blocks entered so far; `matched` counts how many leading ones follow `key_path`.
  std::vector<std::string_view> open_blocks;
  std::size_t matched = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind == Token::Kind::close) {
      if (open_blocks.empty())
        return std::nullopt;
      open_blocks.pop_back();
      matched = std::min(matched, open_blocks.size());
      continue;
    }
    if (token.kind != Token::Kind::text || i + 1 >= tokens.size())
      continue;
    const Token& next = tokens[i + 1];
    if (next.kind == Token::Kind::open) {
      if (matched == open_blocks.size() && matched < key_path.size() &&
          equals_ignore_ascii_case(token.text, key_path[matched])) {
        ++matched;
      }
      open_blocks.push_back(token.text);
      ++i;
    } else if (next.kind == Token::Kind::text) {
      if (matched == key_path.size() && open_blocks.size() == matched &&
          equals_ignore_ascii_case(token.text, value_name)) {
        std::string value = unescape_doubled_backslashes(utf8::decode_lossy(next.text));
        if (trim(value).empty())
          return std::nullopt;
        return value;
      }
      ++i;
    }
  }
  return std::nullopt;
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
