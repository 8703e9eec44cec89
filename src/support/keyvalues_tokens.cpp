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

bool ends_stray_run(std::string_view rest) {
  const char c = rest.front();
  return c == '"' || c == '{' || c == '}' || white_space_length(rest) > 0;
}

}  // namespace

KeyValuesTokens tokenize_keyvalues(std::string_view text, KeyValuesComments comments) {
  using Kind = KeyValuesToken::Kind;
  KeyValuesTokens result;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view rest = text.substr(pos);
    const char c = rest.front();
    if (c == '{' || c == '}') {
      result.tokens.push_back({c == '{' ? Kind::open : Kind::close, rest.substr(0, 1)});
      ++pos;
    } else if (c == '"') {
      const std::size_t close = text.find('"', pos + 1);
      if (close == std::string_view::npos) {
        result.unclosed_quote = true;
        break;
      }
      result.tokens.push_back({Kind::text, text.substr(pos + 1, close - pos - 1)});
      pos = close + 1;
    } else if (comments == KeyValuesComments::allowed && rest.starts_with("//")) {
      const std::size_t line_end = text.find('\n', pos);
      pos = line_end == std::string_view::npos ? text.size() : line_end + 1;
    } else if (const std::size_t blank = white_space_length(rest); blank > 0) {
      pos += blank;
    } else {
      std::size_t end = pos + 1;
      while (end < text.size() && !ends_stray_run(text.substr(end)))
        ++end;
      result.tokens.push_back({Kind::stray, text.substr(pos, end - pos)});
      pos = end;
    }
  }
  return result;
}

}  // namespace orlu
