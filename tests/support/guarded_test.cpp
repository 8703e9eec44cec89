/*
 * Checks when a Guarded value may still be locked: an exception that leaves a scope holding the
 * lock poisons it, and lock and try_lock then give an empty optional. Exceptions that start
 * outside such a scope must leave it usable, and writers on several threads must not lose updates.
 */
#include "support/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orlu {
namespace {

TEST(Guarded, ExceptionWhileHeldPoisonsTheLock) {
  Guarded<std::vector<int>> guarded;
  EXPECT_THROW(
      {
        auto held = guarded.lock();
        ASSERT_TRUE(held);
        (*held)->push_back(1);
        throw std::runtime_error("half-done change");
      },
      std::runtime_error);
  EXPECT_TRUE(guarded.poisoned());
  EXPECT_FALSE(guarded.lock().has_value());
  EXPECT_FALSE(guarded.try_lock().has_value());
}

TEST(Guarded, ExceptionAfterReleaseDoesNotPoison) {
  Guarded<int> guarded(5);
  try {
    { auto held = guarded.lock(); }
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(guarded.lock().has_value());
  EXPECT_EQ(**guarded.lock(), 5);
}

TEST(Guarded, LockTakenDuringUnwindingIsNotPoisonedByThatUnwinding) {
  Guarded<int> guarded(0);
  struct Cleanup {
    Guarded<int>& target;
    // Runs while the exception is already in flight, so the lock is both taken and released during
    // unwinding. Merely seeing an active exception at release is therefore not enough to poison.
    ~Cleanup() {
      auto held = target.lock();
      **held = 7;
    }
  };
  try {
    Cleanup cleanup{guarded};
    throw std::runtime_error("unwinding");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(guarded.poisoned());
  EXPECT_EQ(**guarded.lock(), 7);
}

TEST(Guarded, TestHookPoisons) {
  Guarded<std::string> guarded("x");
  guarded.poison_for_test();
  EXPECT_FALSE(guarded.lock().has_value());
}

TEST(Guarded, TryLockFailsWhileHeld) {
  Guarded<int> guarded(0);
  auto held = guarded.lock();
  std::thread other([&] { EXPECT_FALSE(guarded.try_lock().has_value()); });
  other.join();
}

TEST(Guarded, SerialisesWriters) {
  Guarded<int> counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // The temporary handle lives to the end of the statement, so each increment runs under the
      // lock; 4 threads times 1000 gives 4000.
      for (int i = 0; i < 1000; ++i)
        ++**counter.lock();
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(**counter.lock(), 4000);
}

}  // namespace
}  // namespace orlu
