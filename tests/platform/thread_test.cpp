#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <string>

namespace orlu::platform {
namespace {

TEST(Thread, RunsWithNameAndLargeStack) {
  std::string name;
  std::size_t stack_size = 0;
  auto thread = spawn_thread("orlu-test-thread-long-name", 24u << 20, [&] {
    char buffer[16] = {};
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
