// The tokens of Valve's KeyValues text (Steam's registry and library lists, the game's
// configuration files): quoted strings without an escape character, braces, white space
// between them and, where the reader allows them, "//" comments to the end of the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace orlu {

struct KeyValuesToken {
  // `stray` is a run of anything else outside quotes; strict readers refuse it, lenient ones
  // pass it over.
  enum class Kind { text, open, close, stray };
  Kind kind;
  std::string_view text;  // a string's content (may be empty, may span lines), or the stray run
};

struct KeyValuesTokens {
  std::vector<KeyValuesToken> tokens;
  // The text ended inside a string; the tokens stop before its opening quote.
  bool unclosed_quote = false;
};

enum class KeyValuesComments { allowed, not_allowed };

// The tokens one at a time, so that a reader holds none of them longer than it needs. Unicode
// white space separates tokens and is dropped. Without comments a "/" is stray like any other
// character.
class KeyValuesTokenizer {
 public:
  KeyValuesTokenizer(std::string_view text, KeyValuesComments comments)
      : text_(text), comments_(comments) {}
  // The next token; none at the end of the text or at a string left unclosed.
  std::optional<KeyValuesToken> next();
  bool unclosed_quote() const { return unclosed_quote_; }

 private:
  std::string_view text_;
  KeyValuesComments comments_;
  std::size_t pos_ = 0;
  bool unclosed_quote_ = false;
};

// All the tokens of `text` at once.
KeyValuesTokens tokenize_keyvalues(std::string_view text, KeyValuesComments comments);

}  // namespace orlu
