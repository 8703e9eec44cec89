/*
 * Tests characters for Unicode white space and builds trimming and word splitting on that test,
 * decoding UTF-8 one character at a time from either end. The results are views into the caller's
 * text. Case-insensitive comparison is separate and folds only ASCII letters, byte by byte.
 */
#include "support/unicode_text.h"

#include "support/utf8.h"

namespace orlu {

bool is_white_space(char32_t c) {
  // Settles ASCII with two comparisons, before the longer list is tried.
  if (c <= 0x7F) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  }
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// Length of the white-space scalar at the start of `text`, or 0 when it is not white space.
std::size_t leading_space_length(std::string_view text) {
  const auto decoded = utf8::decode_first(text);
  if (!decoded || !is_white_space(decoded->scalar)) {
    return 0;
  }
  return decoded->length;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = leading_space_length(text);
    if (length == 0) {
      break;
    }
    text.remove_prefix(length);
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    // decode_last is called only on text that is not empty, which the loop condition ensures.
    const utf8::Decoded last = utf8::decode_last(text);
    if (!is_white_space(last.scalar)) {
      break;
    }
    text.remove_suffix(last.length);
  }
  return text;
}

std::string_view trim(std::string_view text) {
  return trim_end(trim_start(text));
}

std::optional<std::string_view> WhitespaceWords::next() {
  std::string_view rest = trim_start(text_.substr(pos_));
  // `rest` is a suffix of the text, so the difference in size is its position. For "  ab c" that
  // is 6 - 4 = 2; the word ab then moves it to 4. At the end it equals the text's size, so later
  // calls also find nothing.
  pos_ = text_.size() - rest.size();
  if (rest.empty()) {
    return std::nullopt;
  }
  std::size_t length = 0;
  while (length < rest.size()) {
    const std::string_view tail = rest.substr(length);
    const auto decoded = utf8::decode_first(tail);
    if (!decoded) {
      ++length;  // Not valid UTF-8: a stray byte belongs to the word.
      continue;
    }
    if (is_white_space(decoded->scalar)) {
      break;
    }
    length += decoded->length;
  }
  pos_ += length;
  return rest.substr(0, length);
}

char to_ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_ascii_lower(a[i]) != to_ascii_lower(b[i])) {
      return false;
    }
  }
  return true;
}

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = to_ascii_lower(c);
  return out;
}

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) {
  // The size test comes first, so a text shorter than the prefix is refused before any comparison.
  return text.size() >= prefix.size() &&
         equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace orlu
