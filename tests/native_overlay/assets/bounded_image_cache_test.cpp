/*
 * Tests a cache that holds pictures up to a limit in bytes and drops the least recently used
 * first. Plain ints stand for pictures, and bytes_of tells the cache what each weighs. Entries go
 * in through get_or_create, which runs its creator on a miss, and the tests then look at which
 * keys remain and what total is reported.
 */
#include "native_overlay/assets/bounded_image_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu::native_overlay {
namespace {

// A stand-in picture: its value is its size in bytes.
std::size_t bytes_of(const int& value) {
  return static_cast<std::size_t>(value);
}

Result<int> make(int bytes) {
  return bytes;
}

// Keys with their sizes put in order, then the keys used again, then one more put.
struct Case {
  std::string name;
  std::vector<std::pair<std::string, int>> put;
  std::vector<std::string> used;
  std::pair<std::string, int> last;
  std::vector<std::string> kept;
  std::vector<std::string> gone;
};

TEST(BoundedImageCache, TheLeastRecentlyUsedGoWhenTheBytesWouldPassTheLimit) {
  // The limit is 100. In the first case a, b and c take 90, and d needs 60: dropping a still
  // leaves 120, dropping b as well gives 90, so c stays.
  const Case cases[] = {
      {"one big picture pushes out two small ones",
       {{"a", 30}, {"b", 30}, {"c", 30}},
       {},
       {"d", 60},
       {"c", "d"},
       {"a", "b"}},
      {"a picture in use stays", {{"a", 40}, {"b", 40}}, {"a"}, {"c", 40}, {"a", "c"}, {"b"}},
      {"exactly the limit fits", {{"a", 50}}, {}, {"b", 50}, {"a", "b"}, {}},
      {"one larger than the limit is kept alone", {{"a", 10}}, {}, {"b", 500}, {"b"}, {"a"}},
  };
  for (const Case& c : cases) {
    BoundedImageCache<int> cache(100, bytes_of);
    for (const auto& [key, bytes] : c.put) {
      ASSERT_TRUE(cache.get_or_create(key, [&] { return make(bytes); })) << c.name;
    }
    for (const std::string& key : c.used) {
      // No case uses a picture of size 1, so reading 1 here would reveal that the creator ran. The
      // lookup also marks the key as recently used, which decides what the last put pushes out.
      auto hit = cache.get_or_create(key, [] { return make(1); });
      ASSERT_TRUE(hit);
      EXPECT_NE(**hit, 1) << c.name << ": a hit does not create again";
    }
    ASSERT_TRUE(cache.get_or_create(c.last.first, [&] { return make(c.last.second); }));
    for (const std::string& key : c.kept) {
      EXPECT_TRUE(cache.contains(key)) << c.name << ": " << key;
    }
    for (const std::string& key : c.gone) {
      EXPECT_FALSE(cache.contains(key)) << c.name << ": " << key;
    }
    std::size_t total = 0;
    cache.for_each([&](const int& value) { total += bytes_of(value); });
    EXPECT_EQ(cache.bytes(), total) << c.name;
  }
}

TEST(BoundedImageCache, FailedCreationLeavesItAsItWas) {
  BoundedImageCache<int> cache(10, bytes_of);
  // This fills the limit exactly, so a cache that made room for "b" before knowing whether its
  // creation succeeds would lose "a".
  ASSERT_TRUE(cache.get_or_create("a", [] { return make(10); }));
  auto failed = cache.get_or_create("b", []() -> Result<int> { return error("no"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no");
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_FALSE(cache.contains("b"));
  EXPECT_EQ(cache.bytes(), 10u);
}

TEST(BoundedImageCache, KeysAreExactAndClearEmptiesIt) {
  BoundedImageCache<int> cache(100, bytes_of);
  ASSERT_TRUE(cache.get_or_create("rank_8", [] { return make(8); }));
  int created = 0;
  // The sizes 8 and 80 fit together under 100, so "rank_8" can only be missing afterwards if the
  // two spellings were treated as one key.
  ASSERT_TRUE(cache.get_or_create("RANK_8", [&] {
    ++created;
    return make(80);
  }));
  EXPECT_EQ(created, 1);
  EXPECT_TRUE(cache.contains("rank_8"));
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
}  // namespace orlu::native_overlay
