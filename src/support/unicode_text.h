// Unicode white space, trimming and word splitting over valid UTF-8 text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlu {

// The Unicode White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t scalar);

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Yields the maximal runs of non-white-space characters of a text, one per call; after the
// last word it yields nothing, and keeps yielding nothing.
class WhitespaceWords {
 public:
  explicit WhitespaceWords(std::string_view text) : text_(text) {}
  std::optional<std::string_view> next();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Free-function form of the iterator: the next word of `words`, or nothing.
inline std::optional<std::string_view> next_whitespace_word(WhitespaceWords& words) {
  return words.next();
}

// ASCII-only case folding (A-Z to a-z); other bytes compare exactly.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix);
char to_ascii_lower(char c);
std::string to_ascii_lower(std::string_view text);

}  // namespace orlu
