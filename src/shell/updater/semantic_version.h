// Semantic versions (major.minor.patch, optional pre-release and build) and their precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orlu::shell::updater {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
};

// Strict semantic-version text: no leading "v", no leading zeros, build metadata ("+...")
// accepted and ignored.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: numbers first, then a pre-release sorts before its release, identifiers compared
// numerically when both are numbers, numbers before words, a longer list after its prefix.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace orlu::shell::updater
