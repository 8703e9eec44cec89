#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_dir.h"

namespace orlu::platform {
namespace {

TEST(InstanceLock, TheFirstHolderKeepsItUntilItLetsGo) {
  testing::TempDir dir;
  const Path folder = dir.path() / "data";  // created on the way
  auto first = lock_instance(folder);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE((*first)->held());

  // A second open, as a second copy of the program makes, finds it held.
  auto second = lock_instance(folder);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_FALSE((*second)->held());

  first->reset();
  auto third = lock_instance(folder);
  ASSERT_TRUE(third.ok()) << third.error();
  EXPECT_TRUE((*third)->held());
}

TEST(InstanceLock, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "instance.lock").c_str(), 0600), 0);
  auto lock = lock_instance(dir.path());
  ASSERT_FALSE(lock.ok());
  EXPECT_NE(lock.error().find("is not a regular file"), std::string::npos) << lock.error();
}

}  // namespace
}  // namespace orlu::platform
