// A small reader of Valve's KeyValues text: one quoted root name and a block of quoted keys with
// quoted values or nested blocks, "//" comments, no escapes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orlu::console_status {

struct KeyValuesEntry {
  std::vector<std::string> key_path;  // keys below the root block, ASCII lower case
  std::string value_text;             // exactly as written

  bool operator==(const KeyValuesEntry&) const = default;
};

struct KeyValuesDocument {
  std::string root_name;                // exactly as written
  std::vector<KeyValuesEntry> entries;  // in file order, repeated keys kept
};

// Blocks nested deeper than this (the root block counted) make a text unreadable, so a hostile
// file can neither exhaust the stack nor make the entries' key paths grow without bound.
inline constexpr std::size_t kMaxKeyValuesDepth = 32;

// Reads a KeyValues text; fails when the text is unreadable. A leading byte-order mark is skipped.
Result<KeyValuesDocument> parse_keyvalues(std::string_view text);

// The value of the first entry whose key path equals `key_path` ignoring ASCII case.
std::optional<std::string_view> find_keyvalue(const std::vector<KeyValuesEntry>& entries,
                                              std::initializer_list<std::string_view> key_path);

}  // namespace orlu::console_status
