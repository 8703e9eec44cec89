// Steam's list of library folders ("steamapps/libraryfolders.vdf") and path equality as Steam
// writes paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlu::dota {

// Paths are equal when their components are: "/" and "\" count alike, and a doubled or
// trailing separator makes no difference.
bool same_path(std::string_view a, std::string_view b);

// Replaces each pair of backslashes, from left to right, with one backslash.
std::string unescape_doubled_backslashes(std::string_view text);

// The library paths a library list names, in order, each distinct path once. Both forms are
// read: numbered blocks holding a "path" entry, and numbered keys mapping straight to a path
// (a value without any slash is then not a path).
std::vector<std::string> library_paths_from_vdf(std::string_view text);

}  // namespace orlu::dota
