/*
 * Cuts KeyValues text into tokens by moving a position forward through it, one token per call.
 * White space and, where allowed, comments are skipped inside the same loop, and whatever fits no
 * other rule is gathered into a stray run. Tokens are views into the given text, so the text must
 * outlive them.
 */
#include "support/keyvalues_tokens.h"

#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu {
namespace {

// The length of the white space character at the start of `rest`, or 0.
std::size_t white_space_length(std::string_view rest) {
  const auto decoded = utf8::decode_first(rest);
  return decoded && is_white_space(decoded->scalar) ? decoded->length : 0;
}

// `rest` must not be empty. A slash does not end a run, so ab//c is a single stray token even
// where comments are allowed.
bool ends_stray_run(std::string_view rest) {
  const char c = rest.front();
  return c == '"' || c == '{' || c == '}' || white_space_length(rest) > 0;
}

}  // namespace

std::optional<KeyValuesToken> KeyValuesTokenizer::next() {
  using Kind = KeyValuesToken::Kind;
  while (pos_ < text_.size()) {
    const std::string_view rest = text_.substr(pos_);
    const char c = rest.front();
    if (c == '{' || c == '}') {
      ++pos_;
      return KeyValuesToken{c == '{' ? Kind::open : Kind::close, rest.substr(0, 1)};
    }
    if (c == '"') {
      const std::size_t close = text_.find('"', pos_ + 1);
      if (close == std::string_view::npos) {
        unclosed_quote_ = true;
        // Moving to the end makes further calls return nothing too, instead of finding the same
        // open quote again.
        pos_ = text_.size();
        return std::nullopt;
      }
      const std::size_t start = pos_ + 1;
      pos_ = close + 1;
      return KeyValuesToken{Kind::text, text_.substr(start, close - start)};
    }
    if (comments_ == KeyValuesComments::allowed && rest.starts_with("//")) {
      const std::size_t line_end = text_.find('\n', pos_);
      pos_ = line_end == std::string_view::npos ? text_.size() : line_end + 1;
    } else if (const std::size_t blank = white_space_length(rest); blank > 0) {
      pos_ += blank;
    } else {
      // The first byte has failed the tests above, so it is taken unchecked; this guarantees
      // progress on each call.
      std::size_t end = pos_ + 1;
      while (end < text_.size() && !ends_stray_run(text_.substr(end)))
        ++end;
      const std::size_t start = pos_;
      pos_ = end;
      return KeyValuesToken{Kind::stray, text_.substr(start, end - start)};
    }
  }
  return std::nullopt;
}

KeyValuesTokens tokenize_keyvalues(std::string_view text, KeyValuesComments comments) {
  KeyValuesTokenizer tokenizer(text, comments);
  KeyValuesTokens result;
  while (const std::optional<KeyValuesToken> token = tokenizer.next())
    result.tokens.push_back(*token);
  // Read after the loop, because the tokenizer sets the flag only on reaching the unclosed string.
  result.unclosed_quote = tokenizer.unclosed_quote();
  return result;
}

}  // namespace orlu
