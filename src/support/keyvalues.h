// The one reader of Valve's KeyValues text (the game's configuration files, Steam's registry and
// library lists): quoted keys with quoted values or nested blocks, no escape character. It walks
// the tokens of `tokenize_keyvalues` and reports what it reads to a visitor; the document below
// is the strict reading kept whole.
#pragma once

#include <cstddef>
#include <cstdint>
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

// One entry as plain values.
struct KeyValuesEntry {
  std::vector<std::string> key_path;  // keys below the root block, ASCII lower case
  std::string value_text;             // exactly as written

  bool operator==(const KeyValuesEntry&) const = default;
};

// Blocks nested deeper than this (the root block counted) make a text unreadable with the
// failure "blocks nested too deep".
inline constexpr std::size_t kMaxKeyValuesDepth = 32;

// The strict reading of a text kept whole, in little more memory than the text: every name,
// key and value in one buffer, and each entry naming its block, whose key path all the
// entries inside it share.
class KeyValuesDocument {
 public:
  std::string_view root_name() const { return texts_view(0, root_name_length_); }
  // The entries in file order, repeated keys kept.
  std::size_t size() const { return entries_.size(); }
  // Entry `index`: the number of keys of its path, key `position` of it (ASCII lower case; the
  // root name is not part of it) and its value exactly as written.
  std::size_t key_count(std::size_t index) const;
  std::string_view key(std::size_t index, std::size_t position) const;
  std::string_view value_text(std::size_t index) const;
  // Entry `index`, or all of them, as plain values.
  KeyValuesEntry entry(std::size_t index) const;
  std::vector<KeyValuesEntry> entries() const;

 private:
  friend class KeyValuesDocumentBuilder;

  struct Block {
    std::uint32_t parent;  // the enclosing block; the root block is its own parent
    std::uint32_t depth;   // keys on the path to it: 0 for the root block
    std::uint32_t key_offset;
    std::uint32_t key_length;
  };
  struct Entry {
    std::uint32_t block;
    std::uint32_t offset;  // the key, then the value right after it
    std::uint32_t key_length;
    std::uint32_t value_length;
  };

  std::string_view texts_view(std::uint32_t offset, std::uint32_t length) const {
    return std::string_view(texts_).substr(offset, length);
  }

  std::string texts_;  // the root name, then keys and values as they come
  std::uint32_t root_name_length_ = 0;
  std::vector<Block> blocks_;  // the root block first
  std::vector<Entry> entries_;
};

// The strict reading of a text as a document; a leading byte-order mark is skipped.
Result<KeyValuesDocument> parse_keyvalues(std::string_view text);

// The value of the first entry whose key path equals `key_path` ignoring ASCII case.
std::optional<std::string_view> find_keyvalue(const KeyValuesDocument& document,
                                              std::initializer_list<std::string_view> key_path);

}  // namespace orlu
