/*
 * Checks how the application data directory is chosen, with a map standing in for the process
 * environment, and that the real environment tells a set variable from an unset one.
 */
#include "platform/environment.h"

#include "testing/map_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <vector>

namespace orlu::platform {
namespace {

using orlu::testing::MapEnvironment;

TEST(ApplicationDataDirectory, FollowsTheXdgRules) {
  struct Case {
    std::map<std::string, std::string, std::less<>> values;
    std::optional<std::string> expected;
  };
  // An empty or relative XDG_DATA_HOME counts as not set, so HOME decides. HOME must be absolute
  // as well: "rel" gives an error because nothing is left to fall back on.
  const std::vector<Case> cases = {
      {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}, "/data/orlu"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/orlu"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.local/share/orlu"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/orlu"},
      {{}, std::nullopt},
      {{{"HOME", "rel"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    MapEnvironment env;
    env.values = c.values;
    const auto dir = application_data_directory(env);
    ASSERT_EQ(dir.ok(), c.expected.has_value());
    if (dir) {
      EXPECT_EQ(dir->string(), *c.expected);
    } else {
      EXPECT_EQ(dir.error(), "application data directory unavailable");
    }
  }
}

TEST(Environment, ReadsTheProcessEnvironment) {
  ::setenv("ORLU_TEST_VARIABLE", "value", 1);
  EXPECT_EQ(real_environment().get("ORLU_TEST_VARIABLE"), "value");
  ::unsetenv("ORLU_TEST_VARIABLE");
  // An unset variable must come back as no value, not as an empty string.
  EXPECT_EQ(real_environment().get("ORLU_TEST_VARIABLE"), std::nullopt);
  EXPECT_GT(current_process_id(), 0u);
}

}  // namespace
}  // namespace orlu::platform
