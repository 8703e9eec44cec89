#include "platform/child_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/open_link.h"
#include "platform/process_restart.h"
#include "testing/temp_dir.h"

namespace orlu::platform {
namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::StartsWith;

TEST(ChildEnvironment, LeavesOutExactlyTheNamedVariables) {
  struct Case {
    std::vector<std::string> entries;
    std::vector<std::string> names;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"A=1", "B=2", "C=3"}, {"B"}, {"A=1", "C=3"}},
      // A longer or shorter name, or the name inside a value, is another variable.
      {{"AB=1", "A=2", "X=A=3", "ABC=4"}, {"AB"}, {"A=2", "X=A=3", "ABC=4"}},
      {{"EMPTY=", "B=2"}, {"EMPTY"}, {"B=2"}},
      // An entry without "=" is kept as it is unless its whole text is a name.
      {{"ODD", "ODDER", "B=2"}, {"ODD"}, {"ODDER", "B=2"}},
      {{"A=1"}, {}, {"A=1"}},
      {{}, {"A"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_variables(c.entries, c.names), c.expected) << c.entries.size();
  }
}

TEST(ChildEnvironment, PointersEndWithNull) {
  std::vector<std::string> entries = {"A=1", "B=2"};
  const std::vector<char*> pointers = entry_pointers(entries);
  ASSERT_EQ(pointers.size(), 3U);
  EXPECT_STREQ(pointers[0], "A=1");
  EXPECT_STREQ(pointers[1], "B=2");
  EXPECT_EQ(pointers[2], nullptr);
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The program's own variables are set for itself but not passed to a program it starts, which
// gets the user's values, including the user's own value of a variable the program would set.
// This test changes its process's environment: it runs before any other thread starts (ctest
// runs each test in a process of its own).
TEST(ChildEnvironment, TheLinkHelperGetsTheUsersEnvironment) {
  ASSERT_EQ(::setenv("ORLU_TEST_CHOSEN_BY_USER", "users", 1), 0);
  ASSERT_EQ(::unsetenv("ORLU_TEST_OWN_SETTING"), 0);
  const std::array own = {EnvironmentVariable{"ORLU_TEST_OWN_SETTING", "ours"},
                          EnvironmentVariable{"ORLU_TEST_CHOSEN_BY_USER", "ours"}};
  add_own_environment(own);
  ASSERT_NE(::getenv("ORLU_TEST_OWN_SETTING"), nullptr);
  EXPECT_STREQ(::getenv("ORLU_TEST_OWN_SETTING"), "ours");
  EXPECT_STREQ(::getenv("ORLU_TEST_CHOSEN_BY_USER"), "users");

  // A helper that writes its environment to the file named by its argument.
  orlu::testing::TempDir folder;
  const std::filesystem::path helper = folder.path() / "print-environment";
  std::ofstream(helper) << "#!/bin/sh\nenv > \"$1\"\n";
  std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
  const std::filesystem::path written = folder.path() / "environment.txt";
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  open_with_helper(helper.string(), written.string(), [promise](Status status) {
    promise->set_value(status ? std::string("ok") : status.error());
  });
  // A generous bound only so that a broken test ends.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(future.get(), "ok");

  const std::vector<std::string> environment = lines_of(written);
  EXPECT_THAT(environment, Not(Contains(StartsWith("ORLU_TEST_OWN_SETTING="))));
  EXPECT_THAT(environment, Contains("ORLU_TEST_CHOSEN_BY_USER=users"));
  EXPECT_THAT(environment, Contains(StartsWith("PATH=")));
}

// The allocator's variables are taken as the C library takes them: a whole number from 0 up.
TEST(ChildEnvironment, ReadsAnAllocatorSettingAsTheCLibraryDoes) {
  const std::vector<std::pair<const char*, std::optional<int>>> cases = {
      {"131072", 131072},
      {"2", 2},
      {"0", 0},
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"12k", std::nullopt},
      {" 2", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(allocator_setting_value(text), expected) << (text == nullptr ? "(unset)" : text);
  }
}

// A restart runs the program anew from the user's environment; the new run sets its own
// variables again. The restart happens in a child process, whose program becomes a helper that
// writes its environment to a file.
TEST(ChildEnvironment, ARestartGetsTheUsersEnvironment) {
  orlu::testing::TempDir folder;
  const std::filesystem::path helper = folder.path() / "print-environment";
  std::ofstream(helper) << "#!/bin/sh\nenv > \"$ORLU_TEST_WRITTEN\"\n";
  std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
  const std::filesystem::path written = folder.path() / "environment.txt";
  ASSERT_EQ(::setenv("ORLU_TEST_WRITTEN", written.c_str(), 1), 0);
  ASSERT_EQ(::unsetenv("ORLU_TEST_OWN_SETTING"), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::array own = {EnvironmentVariable{"ORLU_TEST_OWN_SETTING", "ours"}};
    add_own_environment(own);
    (void)restart_process(helper);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const std::vector<std::string> environment = lines_of(written);
  EXPECT_THAT(environment, Not(Contains(StartsWith("ORLU_TEST_OWN_SETTING="))));
  EXPECT_THAT(environment, Contains("ORLU_TEST_WRITTEN=" + written.string()));
}

}  // namespace
}  // namespace orlu::platform
