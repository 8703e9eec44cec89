// The check that a posted text is one JSON object, by a validating parser that runs at memory
// speed (simdjson): JSON structure, strings, escapes and UTF-8 are checked in full. Two kinds of
// text that parser refuses are JSON all the same and are read a second time by the JSON
// library: an integer outside the 64-bit range (a double then), and the deepest level holding a
// value (the fast parser counts the value as a level of its own). A double outside the finite
// range stays refused. The snapshot text is later read the same way (canonical_json.h), so what
// passes here always reads there.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace orlu::local_gsi {

// Refused at the start of a text: a byte-order mark is no JSON white space.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Readable bytes a text must have after its end for `JsonObjectCheck::accepts_padded`.
inline constexpr std::size_t kJsonCheckPadding = 64;

class JsonObjectCheck {
 public:
  // Prepared for texts up to `expected_size` bytes (larger ones grow it) and at most
  // `max_depth` levels of arrays and objects.
  JsonObjectCheck(std::size_t expected_size, int max_depth);
  JsonObjectCheck(const JsonObjectCheck&) = delete;
  JsonObjectCheck& operator=(const JsonObjectCheck&) = delete;
  ~JsonObjectCheck();

  // True when `text` is exactly one JSON object (RFC 8259, UTF-8, surrounding JSON white space
  // allowed, no byte-order mark) nested at most `max_depth` levels. `text` must be followed by
  // kJsonCheckPadding readable bytes, which are not examined.
  bool accepts_padded(std::string_view text);
  // The same for any text (copied into a padded buffer first).
  bool accepts(std::string_view text);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  int max_depth_;
};

// One-off form of JsonObjectCheck::accepts.
bool is_json_object_text(std::string_view text, int max_depth);

// The second reading: whether a text the fast parser refused with `code` (a simdjson error
// code) is read again, and whether that reading accepts it as an object of at most `max_depth`
// levels.
bool needs_second_reading(int code);
bool second_reading_accepts(std::string_view text, int max_depth);

}  // namespace orlu::local_gsi
