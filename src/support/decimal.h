// Parsing of unsigned decimal texts as the game, its console and the notes file write them.
#pragma once

#include <concepts>
#include <limits>
#include <optional>
#include <string_view>

namespace orlu {

inline bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// An optional '+' then one or more ASCII digits whose value fits in T; none otherwise.
template <std::unsigned_integral T>
std::optional<T> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  T value = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c)) {
      return std::nullopt;
    }
    const T digit = static_cast<T>(c - '0');
    if (value > (std::numeric_limits<T>::max() - digit) / 10) {
      return std::nullopt;
    }
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

}  // namespace orlu
