/*
 * Parses semantic version text strictly and orders two parsed versions by precedence. Parsing
 * peels the text from the right, first build metadata, then the pre-release, then the three
 * numbers, and validates each part as it is cut off. Comparison relies on that validation: its
 * identifiers are non-empty and its numeric ones have no leading zeros.
 */
#include "shell/updater/semantic_version.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace orlu::shell::updater {

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

bool read_number(std::string_view text, std::uint64_t& out) {
  // A lone "0" passes, "01" does not. Digits that exceed 64 bits, such as 18446744073709551616,
  // are refused by the conversion below.
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) {
    return false;
  }
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), out);
  return code == std::errc{} && end == text.data() + text.size();
}

// Keeps empty parts, so "1..2" gives "1", "" and "2", and empty text gives one empty part; the
// callers' checks then refuse them.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) {
      return parts;
    }
    start = dot + 1;
  }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_number = all_digits(a);
  const bool b_number = all_digits(b);
  if (a_number && b_number) {
    // Without leading zeros the longer number is the larger one, so 2 sorts before 10 by length
    // alone. Equal lengths compare as text, and numbers of any size work without conversion.
    if (a.size() != b.size()) {
      return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
  }
  if (a_number != b_number) {
    return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.compare(b) <=> 0;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto invalid = [&] { return error("not a semantic version: " + std::string(text)); };
  std::string_view rest = text;
  // The plus is cut first because build metadata may contain dashes: in "1.2.3+a-b" the dash must
  // not start a pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    for (const auto part : split_dots(rest.substr(plus + 1))) {
      if (!is_identifier(part)) {
        return invalid();
      }
    }
    rest = rest.substr(0, plus);
  }
  SemanticVersion version;
  // Only the first dash separates; later ones belong to identifiers, so "1.0.0-x-y.1" yields "x-y"
  // and "1".
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    for (const auto part : split_dots(rest.substr(dash + 1))) {
      if (!is_identifier(part) || (all_digits(part) && part.size() > 1 && part.front() == '0')) {
        return invalid();
      }
      version.pre_release.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  const auto numbers = split_dots(rest);
  if (numbers.size() != 3 || !read_number(numbers[0], version.major) ||
      !read_number(numbers[1], version.minor) || !read_number(numbers[2], version.patch)) {
    return invalid();
  }
  return version;
}

std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto order =
          std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      order != 0) {
    return order;
  }
  // With equal numbers, an empty list means a release and wins: 1.0.0 is above 1.0.0-beta.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    return b.pre_release.size() == a.pre_release.size() ? std::strong_ordering::equal
           : a.pre_release.empty()                      ? std::strong_ordering::greater
                                                        : std::strong_ordering::less;
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compare_identifiers(a.pre_release[i], b.pre_release[i]); order != 0) {
      return order;
    }
  }
  // All shared identifiers are equal here, so the longer list is higher: 1.0.0-rc.1 is above
  // 1.0.0-rc.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace orlu::shell::updater
