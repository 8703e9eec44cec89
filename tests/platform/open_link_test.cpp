/*
 * Runs real commands as link helpers and turns the status each one reports through its callback
 * into text.
 */
#include "platform/open_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace orlu::platform {
namespace {

// The outcome `done` hears; a generous bound only so that a broken test ends.
std::string outcome_of(const std::string& helper) {
  // The callback shares ownership of the promise, so an outcome that comes after the time-out
  // still has somewhere to go.
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  open_with_helper(helper, "https://t.example/orl", [promise](Status status) {
    promise->set_value(status ? std::string("ok") : status.error());
  });
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    return "no outcome";
  }
  return future.get();
}

TEST(OpenLink, ReportsTheHelpersExitStatusNotJustItsStart) {
  EXPECT_EQ(outcome_of("true"), "ok");
  EXPECT_EQ(outcome_of("false"), "false exited with status 1");
  // A helper that cannot be started is reported through the same callback, with the system's
  // error.
  EXPECT_NE(outcome_of("orlu-no-such-helper").find("os error"), std::string::npos);
}

}  // namespace
}  // namespace orlu::platform
