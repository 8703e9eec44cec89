// The one reader of Valve's KeyValues text (the game's configuration files, Steam's registry and
// library lists): quoted keys with quoted values or nested blocks, no escape character. It walks
// the tokens of `tokenize_keyvalues` and reports what it reads to a visitor; the document below
// is the strict reading kept whole.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orlu {

enum class KeyValuesDialect {
  // "//" comments; one root block: a string, "{", its entries, "}", and nothing after it. A
  // character outside strings, an unclosed string, a "{" where a key is expected, a "}" right
  // after a key or a block left open make the text unreadable.
  strict,
  // No comments. Characters outside strings and a "{" without a key before it are passed over;
  // an unclosed string ends the text. Every "}" is reported, also one with no block open.
  lenient,
};

// What the reader found, in text order; each call returns false to stop the reading there.
// In the lenient dialect every string of the text reaches exactly one of `block`, `value`
// (two strings) and `loose`, in order.
class KeyValuesVisitor {
 public:
  virtual ~KeyValuesVisitor() = default;
  // A key opening a block; in the strict dialect the first one is the root block's name.
  virtual bool block(std::string_view /*key*/) { return true; }
  virtual bool block_end() { return true; }
  virtual bool value(std::string_view /*key*/, std::string_view /*value*/) { return true; }
  // Lenient dialect only: a string followed by "}" or by the end of the text.
  virtual bool loose(std::string_view /*text*/) { return true; }
};

// Reads `text` and reports it to `visitor`; fails only in the strict dialect, with a short text
// saying what made it unreadable. A visitor that stops the reading ends it without a failure.
Status read_keyvalues(std::string_view text, KeyValuesDialect dialect, KeyValuesVisitor& visitor);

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
// file cannot make the entries' key paths grow without bound.
inline constexpr std::size_t kMaxKeyValuesDepth = 32;

// The strict reading of a text as a document; a leading byte-order mark is skipped.
Result<KeyValuesDocument> parse_keyvalues(std::string_view text);

// The value of the first entry whose key path equals `key_path` ignoring ASCII case.
std::optional<std::string_view> find_keyvalue(const std::vector<KeyValuesEntry>& entries,
                                              std::initializer_list<std::string_view> key_path);

}  // namespace orlu
