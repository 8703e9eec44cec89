/*
 * Starts real threads through spawn_thread and checks their name, stack size, joining and what
 * happens when the body throws. The bodies write to the test's locals by reference, so each test
 * joins, directly or through the destructor, before it reads a result. The last test also installs
 * a diagnostic sink that captures a local vector, and clears it before that vector goes out of
 * scope.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/diagnostics.h"
#include "support/guarded.h"

namespace orlu::platform {
namespace {

TEST(Thread, RunsWithNameAndLargeStack) {
  std::string name;
  std::size_t stack_size = 0;
  auto thread = spawn_thread("orlu-test-thread-long-name", 24u << 20, [&] {
    char buffer[16] = {};
    // Linux keeps 15 bytes of a thread name plus the terminating null, so the long name comes back
    // as orlu-test-threa.
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack_size);
    pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(thread);
  thread->join();
  EXPECT_EQ(name, "orlu-test-threa");
  EXPECT_GE(stack_size, 24u << 20);
}

TEST(Thread, DestructorJoins) {
  std::atomic<int> ran{0};
  {
    auto thread = spawn_thread("t", 0, [&] { ran = 1; });
    ASSERT_TRUE(thread);
  }
  // Nothing calls join here: the handle's destructor at the end of the block has to wait, or ran
  // could still be 0.
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace orlu::platform

namespace orlu::platform {
namespace {

TEST(Thread, EmptyHandleCanBeMadeAndAssignedLater) {
  Thread holder;
  EXPECT_FALSE(holder.joinable());
  std::atomic<int> ran{0};
  auto started = spawn_thread("t", 0, [&] { ran = 1; });
  ASSERT_TRUE(started);
  holder = std::move(*started);
  EXPECT_TRUE(holder.joinable());
  holder.join();
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace orlu::platform

namespace orlu::platform {
namespace {

TEST(Thread, AThrowingBodyEndsItsThreadWithOneLineAndKeepsTheLockPoisoned) {
  struct Case {
    std::string name;
    std::function<void()> fail;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"standard exception", [] { throw std::runtime_error("disk gone"); },
       "thread_failed name=orlu-worker error=disk gone"},
      {"any other value", [] { throw 7; },
       "thread_failed name=orlu-worker error=unknown exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    set_diagnostic_sink([&](std::string_view line) { lines.emplace_back(line); });
    Guarded<int> state(0);
    auto thread = spawn_thread("orlu-worker", 0, [&] {
      // The lock is still held when fail throws, so it is released by unwinding, and that must
      // leave the state poisoned.
      auto lock = state.lock();
      **lock = 1;
      c.fail();
    });
    ASSERT_TRUE(thread);
    thread->join();
    set_diagnostic_sink({});
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    EXPECT_TRUE(state.poisoned());
  }
}

}  // namespace
}  // namespace orlu::platform
