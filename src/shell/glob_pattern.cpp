/*
 * Matches a whole text against a glob by consuming pattern and text from the left, trying longer
 * and longer runs at each star. glob_matches() validates first, so a malformed pattern matches
 * nothing.
 */
#include "shell/glob_pattern.h"

#include <cstddef>

namespace orlu::shell {
namespace {

// Length of the class starting at pattern[0] == '[', or 0 when it is malformed.
std::size_t class_length(std::string_view pattern) {
  // A "]" standing first, after any "!", is a member rather than the end: "[]a]" has length 4,
  // while "[!]" never closes and gives 0.
  std::size_t index = 1;
  if (index < pattern.size() && pattern[index] == '!') {
    ++index;
  }
  const std::size_t first = index;
  while (index < pattern.size() && (pattern[index] != ']' || index == first)) {
    ++index;
  }
  return index < pattern.size() ? index + 1 : 0;
}

bool class_matches(std::string_view klass, char c) {
  std::string_view body = klass.substr(1, klass.size() - 2);
  const bool negated = !body.empty() && body[0] == '!';
  if (negated) {
    body.remove_prefix(1);
  }
  bool found = false;
  for (std::size_t index = 0; index < body.size(); ++index) {
    // A "-" makes a range only with a character on both sides; in "[a-]" it is a plain member.
    if (index + 2 < body.size() && body[index + 1] == '-') {
      found = found || (c >= body[index] && c <= body[index + 2]);
      index += 2;
    } else {
      found = found || c == body[index];
    }
  }
  return found != negated;
}

bool match_from(std::string_view pattern, std::string_view text, char separator) {
  while (!pattern.empty()) {
    if (pattern[0] == '*') {
      const bool crosses = pattern.size() > 1 && pattern[1] == '*';
      pattern.remove_prefix(crosses ? 2 : 1);
      for (std::size_t skip = 0; skip <= text.size(); ++skip) {
        if (match_from(pattern, text.substr(skip), separator)) {
          return true;
        }
        if (skip < text.size() && !crosses && separator != '\0' && text[skip] == separator) {
          return false;
        }
      }
      return false;
    }
    // Only a literal separator in the pattern matches one in the text; "?" and classes don't, not
    // even "[!a]".
    if (text.empty() || (separator != '\0' && text[0] == separator && pattern[0] != separator)) {
      return false;
    }
    if (pattern[0] == '[') {
      const std::size_t length = class_length(pattern);
      if (length == 0 || !class_matches(pattern.substr(0, length), text[0])) {
        return false;
      }
      pattern.remove_prefix(length);
    } else {
      if (pattern[0] != '?' && pattern[0] != text[0]) {
        return false;
      }
      pattern.remove_prefix(1);
    }
    text.remove_prefix(1);
  }
  return text.empty();
}

}  // namespace

bool is_valid_glob(std::string_view pattern) {
  for (std::size_t index = 0; index < pattern.size(); ++index) {
    if (pattern[index] == '[') {
      const std::size_t length = class_length(pattern.substr(index));
      if (length == 0) {
        return false;
      }
      // Skips the class, so stars inside it don't count towards a run.
      index += length - 1;
    } else if (pattern.substr(index, 3) == "***") {
      return false;
    }
  }
  return true;
}

bool glob_matches(std::string_view pattern, std::string_view text, char separator) {
  return is_valid_glob(pattern) && match_from(pattern, text, separator);
}

}  // namespace orlu::shell
