/*
 * Checks a successful restart from outside, in a separate probe program, because it does not
 * return to its caller.
 */
#include <gtest/gtest.h>

#include "shell/updater/process_commands.h"
#include "shell_services/test_tools.h"
#include "testing/temp_dir.h"

namespace orlu::shell::updater {
namespace {

TEST(ProcessRestart, RunsTheProgramAgainWithItsArgumentsAndNoInheritedDescriptors) {
  orlu::testing::TempDir dir;
  // The probe's second run writes the result; the argument with a space must arrive whole.
  ASSERT_TRUE(orlu::testing::run_command(orlu::testing::shell_quote(ORLU_RESTART_PROBE) + " " +
                                         orlu::testing::shell_quote(dir.path().string()) +
                                         " 'second argument'"));
  EXPECT_EQ(orlu::testing::read_text_file(dir.path() / "result"),
            "closed [" + dir.path().string() + "] [second argument]");
}

TEST(ProcessRestart, AnswersOnlyWhenTheRestartFails) {
  ProcessCommands commands("/nonexistent/orlu");
  auto answer = commands.restart(nlohmann::json::object());
  ASSERT_FALSE(answer.ok());
  // rfind from position 0 is a prefix test, leaving the system's reason open.
  EXPECT_EQ(answer.error().rfind("cannot restart the program: ", 0), 0u) << answer.error();
}

}  // namespace
}  // namespace orlu::shell::updater
