/*
 * Extracts library paths from the text of Steam's library list and brings paths to one comparable
 * form. The KeyValues reader feeds every string to a collector, which judges neighbouring strings
 * as key and value and keeps each new path until the limit is reached. Duplicates are recognised
 * by normalized_path, the same form same_path compares, while the returned paths keep their own
 * separators.
 */
#include "dota_installation/library_folders.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "support/keyvalues.h"
#include "support/unicode_text.h"

namespace orlu::dota {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// The components of a path text; a leading separator is a component of its own (the root).
std::vector<std::string_view> components(std::string_view path) {
  // The parts are views into `path` and must not outlive it.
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
    // Trailing separators leave an empty rest, which is no component.
    if (end > at)
      parts.push_back(path.substr(at, end - at));
    at = end;
  }
  return parts;
}

bool all_ascii_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Looks at every pair of neighbouring strings, whatever the blocks around them: the window
// moves by one string, so a path value can be the next pair's key.
class LibraryPathCollector final : public KeyValuesVisitor {
 public:
  // Block names pass through the window as well, so nesting has no influence on which pairs are
  // seen.
  bool block(std::string_view key) override { return take(key); }
  bool value(std::string_view key, std::string_view value) override {
    return take(key) && take(value);
  }
  bool loose(std::string_view text) override { return take(text); }

  std::vector<std::string> paths;

 private:
  // False once the list is full.
  bool take(std::string_view text) {
    // For the strings "0", "path", "/a" the pair ("0", "path") is dropped for want of a slash,
    // then ("path", "/a") is taken.
    if (previous_)
      consider(*previous_, text);
    // Only a view is kept, so the strings handed to the visitor must stay valid until the next
    // call.
    previous_ = text;
    return paths.size() < kMaxSteamLibraries;
  }
  void consider(std::string_view key, std::string_view value) {
    const bool named_path = equals_ignore_ascii_case(key, "path");
    const bool numbered_path =
        all_ascii_digits(key) && value.find_first_of("/\\") != std::string_view::npos;
    if (!named_path && !numbered_path)
      return;
    std::string path = unescape_doubled_backslashes(value);
    // The set holds the normalized form, so "/a/b" and "/a//b/" count as one path and the first
    // spelling is kept.
    if (seen_.insert(normalized_path(path)).second)
      paths.push_back(std::move(path));
  }

  std::optional<std::string_view> previous_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

std::string normalized_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const std::string_view part : components(path)) {
    // No "/" is added after the root, which already is one: "//a/b/" becomes "/a/b", and
    // "C:\Games\" becomes "C:/Games". Letter case is kept, so paths differing only in case stay
    // distinct.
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
    // Skips the second of a pair, so four backslashes become two and three also become two; a
    // single one stays.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\')
      ++i;
  }
  return out;
}

std::vector<std::string> library_paths_from_vdf(std::string_view text) {
  // The parse status is ignored: paths collected before a stop or an error are still returned.
  LibraryPathCollector collector;
  (void)read_keyvalues(text, KeyValuesDialect::lenient, collector);
  return std::move(collector.paths);
}

}  // namespace orlu::dota
