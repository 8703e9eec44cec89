/*
 * Checks the parsing and ordering of semantic versions by tables of version texts.
 */
#include <gtest/gtest.h>

#include "shell/semantic_version.h"

namespace orlu::shell {
namespace {

int order(const char* a, const char* b) {
  const auto x = parse_semantic_version(a);
  const auto y = parse_semantic_version(b);
  EXPECT_TRUE(x && y) << a << " " << b;
  const int o = compare_versions(*x, *y);
  // Reduces the comparison to -1, 0 or 1, so the table relies on its sign alone.
  return o < 0 ? -1 : o > 0 ? 1 : 0;
}

TEST(SemanticVersion, OrdersByPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // Numeric parts compare as numbers, so rc.2 comes before rc.10 although text order would reverse
  // them. A pre-release ranks below its release, and build data after + does not count.
  const Case cases[] = {
      {"1.0.7", "1.0.6", 1},
      {"1.0.6", "1.0.6", 0},
      {"1.0.5", "1.0.6", -1},
      {"1.1.0", "1.0.99", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.0.10", "1.0.9", 1},
      {"1.0.7-beta", "1.0.6", 1},
      {"1.0.6-rc.1", "1.0.6", -1},
      {"1.0.6-alpha", "1.0.6-beta", -1},
      {"1.0.6-rc.2", "1.0.6-rc.10", -1},
      {"1.0.6-1", "1.0.6-a", -1},
      {"1.0.6-a", "1.0.6-a.1", -1},
      {"1.0.6+build.5", "1.0.6", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(order(c.a, c.b), c.order) << c.a << " vs " << c.b;
  }
}

TEST(SemanticVersion, RefusesWhatIsNotAVersion) {
  // The last text has a major number too large for 64 bits, which must be refused rather than
  // wrapped.
  for (const char* text :
       {"", "1", "1.0", "v1.0.6", "1.0.6.1", "01.0.6", "1.0.-6", "1.0.6-", "1.0.6-01", "1.0.6-a..b",
        "1.0.6+", " 1.0.6", "1.0.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace orlu::shell
