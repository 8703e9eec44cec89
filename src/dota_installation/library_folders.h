// Steam's list of library folders ("steamapps/libraryfolders.vdf") and path equality as Steam
// writes paths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orlu::dota {

// Most libraries taken from the Steam folders and their lists together: Steam itself allows a
// handful, and a hostile list of thousands must not make the search long.
inline constexpr std::size_t kMaxSteamLibraries = 64;

// A path's components joined by "/" (a leading separator kept as "/"): equal for paths that
// `same_path` calls equal, so it can key a hash set.
std::string normalized_path(std::string_view path);

// Paths are equal when their components are: "/" and "\" count alike, and a doubled or
// trailing separator makes no difference.
bool same_path(std::string_view a, std::string_view b);

// Replaces each pair of backslashes, from left to right, with one backslash.
std::string unescape_doubled_backslashes(std::string_view text);

// The library paths a library list names, in order, each distinct path once. Both forms are
// read: numbered blocks holding a "path" entry, and numbered keys mapping straight to a path
// (a value without any slash is then not a path). At most `kMaxSteamLibraries` paths.
std::vector<std::string> library_paths_from_vdf(std::string_view text);

}  // namespace orlu::dota
