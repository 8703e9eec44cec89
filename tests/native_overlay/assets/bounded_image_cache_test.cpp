#include "native_overlay/assets/bounded_image_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace orlu::native_overlay {
namespace {

Result<int> make(int value) {
  return value;
}

TEST(BoundedImageCache, EvictsByInsertionNotByUse) {
  BoundedImageCache<int> cache(3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(cache.get_or_create("k" + std::to_string(i), [&] { return make(i); }));
  }
  // Using the first key again does not save it.
  auto first = cache.get_or_create("k0", [] { return make(99); });
  ASSERT_TRUE(first);
  EXPECT_EQ(**first, 0) << "a hit does not create again";
  ASSERT_TRUE(cache.get_or_create("k3", [] { return make(3); }));
  EXPECT_FALSE(cache.contains("k0"));
  EXPECT_TRUE(cache.contains("k1"));
  EXPECT_TRUE(cache.contains("k3"));
  EXPECT_EQ(cache.size(), 3u);
}

TEST(BoundedImageCache, FailedCreationLeavesItAsItWas) {
  BoundedImageCache<int> cache(1);
  ASSERT_TRUE(cache.get_or_create("a", [] { return make(1); }));
  auto failed = cache.get_or_create("b", []() -> Result<int> { return error("no"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no");
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_FALSE(cache.contains("b"));
}

TEST(BoundedImageCache, KeysAreExactAndLimitIsAtLeastOne) {
  BoundedImageCache<int> cache(0);
  EXPECT_EQ(cache.limit(), 1u);
  ASSERT_TRUE(cache.get_or_create("rank_8", [] { return make(8); }));
  int created = 0;
  ASSERT_TRUE(cache.get_or_create("RANK_8", [&] {
    ++created;
    return make(80);
  }));
  EXPECT_EQ(created, 1);
  EXPECT_FALSE(cache.contains("rank_8"));
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

TEST(BoundedImageCache, TheFirstKeyGoesWhenTheLimitIsPassed) {
  BoundedImageCache<int> cache(64);
  for (int i = 0; i < 65; ++i) {
    ASSERT_TRUE(cache.get_or_create(std::to_string(i), [&] { return make(i); }));
  }
  EXPECT_EQ(cache.size(), 64u);
  EXPECT_FALSE(cache.contains("0"));
  EXPECT_TRUE(cache.contains("1"));
}

}  // namespace
}  // namespace orlu::native_overlay
