#include "dota_installation/library_folders.h"

#include <algorithm>
#include <unordered_set>

#include "support/keyvalues_tokens.h"
#include "support/unicode_text.h"

namespace orlu::dota {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// The components of a path text; a leading separator is a component of its own (the root).
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!path.empty() && is_separator(path.front()))
    parts.push_back("/");
  std::size_t at = 0;
  while (at < path.size()) {
    while (at < path.size() && is_separator(path[at]))
      ++at;
    std::size_t end = at;
    while (end < path.size() && !is_separator(path[end]))
      ++end;
    if (end > at)
      parts.push_back(path.substr(at, end - at));
    at = end;
  }
  return parts;
}

// Each double quote opens a token and the next one closes it; everything outside quotes is
// passed over, a backslash protects nothing, and an unclosed quote ends the list.
std::vector<std::string_view> quoted_tokens(std::string_view text) {
  std::vector<std::string_view> strings;
  for (const KeyValuesToken& token :
       tokenize_keyvalues(text, KeyValuesComments::not_allowed).tokens) {
    if (token.kind == KeyValuesToken::Kind::text)
      strings.push_back(token.text);
  }
  return strings;
}

bool all_ascii_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string normalized_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const std::string_view part : components(path)) {
    if (!out.empty() && out.back() != '/')
      out.push_back('/');
    out.append(part);
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) {
  return normalized_path(a) == normalized_path(b);
}

std::string unescape_doubled_backslashes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\')
      ++i;
  }
  return out;
}

std::vector<std::string> library_paths_from_vdf(std::string_view text) {
  const std::vector<std::string_view> tokens = quoted_tokens(text);
  std::vector<std::string> paths;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i + 1 < tokens.size() && paths.size() < kMaxSteamLibraries; ++i) {
    const std::string_view key = tokens[i];
    const std::string_view value = tokens[i + 1];
    const bool named_path = equals_ignore_ascii_case(key, "path");
    const bool numbered_path =
        all_ascii_digits(key) && value.find_first_of("/\\") != std::string_view::npos;
    if (!named_path && !numbered_path)
      continue;
    std::string path = unescape_doubled_backslashes(value);
    if (seen.insert(normalized_path(path)).second)
      paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace orlu::dota
