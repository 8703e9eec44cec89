// Semantic versions ("1.0.6", "2.0.0-rc.1+build.5"): parsing and precedence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlu::shell {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::string build;                     // after "+"; ignored by precedence
};

// Parses the strict form MAJOR.MINOR.PATCH[-PRE][+BUILD]: no leading zeros, no blanks.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: negative when a < b, zero when equal, positive when a > b (build ignored).
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace orlu::shell
