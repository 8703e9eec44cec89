#include "app/main_thread_call.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace orlu::app {
namespace {

TEST(CallOnMainThread, AnswersTheTasksResultOrThatItWasDropped) {
  // The task runs on the thread that serves the queue; the caller gets its result.
  std::thread::id ran_on;
  const Status ok = call_on_main_thread(
      [&](std::function<void()> task) {
        std::thread serving([&] {
          ran_on = std::this_thread::get_id();
          task();
        });
        serving.join();
      },
      [] { return Status(error("hide failed")); });
  ASSERT_FALSE(ok.ok());
  EXPECT_EQ(ok.error(), "hide failed");
  EXPECT_NE(ran_on, std::this_thread::get_id());

  // A queue that drops its tasks unrun (the loop has ended) does not leave the caller waiting.
  bool ran = false;
  const Status dropped = call_on_main_thread([](std::function<void()> task) { task = nullptr; },
                                             [&] {
                                               ran = true;
                                               return Status();
                                             });
  ASSERT_FALSE(dropped.ok());
  EXPECT_EQ(dropped.error(), "main thread unavailable");
  EXPECT_FALSE(ran);

  // A task kept and run later, from another thread's point of view, still answers once.
  std::promise<std::function<void()>> handed;
  std::thread caller([&] {
    EXPECT_TRUE(
        call_on_main_thread([&](std::function<void()> task) { handed.set_value(std::move(task)); },
                            [] { return Status(); })
            .ok());
  });
  std::function<void()> kept = handed.get_future().get();
  kept();
  kept = nullptr;
  caller.join();
}

}  // namespace
}  // namespace orlu::app
