/*
 * Turns a version text into numbers and identifiers, and orders two such results. Parsing cuts the
 * text from its right end: first the build after '+', then the pre-release after '-', and what is
 * left must be exactly three dotted numbers. A step that fails ends the parse with no value, so a
 * partly filled version is not returned. The comparison leans on a rule the parser keeps: numeric
 * pre-release identifiers carry no leading zeros.
 */
#include "shell/semantic_version.h"

#include <algorithm>
#include <charconv>

namespace orlu::shell {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Accepts "0" but refuses "", "+1" and "01". The digit check alone would let through numbers too
// large for 64 bits; from_chars reports those, so 18446744073709551616 gives no value instead of a
// wrapped one.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Splits dot-separated identifiers; each must be non-empty and of [0-9A-Za-z-].
std::optional<std::vector<std::string>> split_identifiers(std::string_view text) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // An empty part covers stray dots as well as empty input: "rc." leaves "" after its dot and is
    // refused on the next pass.
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) {
      return std::nullopt;
    }
    parts.emplace_back(part);
    if (dot == std::string_view::npos) {
      return parts;
    }
    text.remove_prefix(dot + 1);
  }
}

// Numeric identifiers are compared as text, so their length is not limited by an integer type.
// Without leading zeros the shorter one is smaller: "9" against "10" is one digit against two and
// gives -1, where plain text order would give 1.
int compare_identifier(const std::string& a, const std::string& b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    if (a.size() != b.size()) {
      return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (a_numeric != b_numeric) {
    return a_numeric ? -1 : 1;  // numeric identifiers have lower precedence
  }
  const int order = a.compare(b);
  return order < 0 ? -1 : (order == 0 ? 0 : 1);
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // The '+' must be cut off before the '-' is looked for, since a build may itself hold a dash:
  // "1.0.0+a-b" has no pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (!split_identifiers(build)) {
      return std::nullopt;
    }
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = split_identifiers(text.substr(dash + 1));
    if (!pre) {
      return std::nullopt;
    }
    // Leading zeros are refused here and not in split_identifiers(), because a build such as "001"
    // is allowed.
    for (const std::string& part : *pre) {
      if (all_digits(part) && part.size() > 1 && part[0] == '0') {
        return std::nullopt;
      }
    }
    version.pre_release = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t index = 0; index < 3; ++index) {
    const std::size_t dot = text.find('.');
    if ((index < 2) == (dot == std::string_view::npos)) {
      return std::nullopt;
    }
    const auto number = parse_number(text.substr(0, dot));
    if (!number) {
      return std::nullopt;
    }
    *fields[index] = *number;
    text = index < 2 ? text.substr(dot + 1) : std::string_view();
  }
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  const std::uint64_t left[] = {a.major, a.minor, a.patch};
  const std::uint64_t right[] = {b.major, b.minor, b.patch};
  for (std::size_t index = 0; index < 3; ++index) {
    if (left[index] != right[index]) {
      return left[index] < right[index] ? -1 : 1;
    }
  }
  // A version with a pre-release has lower precedence than the same version without one.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    return a.pre_release.empty() == b.pre_release.empty() ? 0 : (a.pre_release.empty() ? 1 : -1);
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t index = 0; index < common; ++index) {
    const int order = compare_identifier(a.pre_release[index], b.pre_release[index]);
    if (order != 0) {
      return order;
    }
  }
  // All shared identifiers are equal, so the longer list ranks higher: "rc" comes before "rc.1".
  if (a.pre_release.size() == b.pre_release.size()) {
    return 0;
  }
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

}  // namespace orlu::shell
