/*
 * Checks the version, variant and distinctness of UUIDs made from the real random source, and that
 * a failing source's error reaches the caller unchanged.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>

namespace orlu::platform {
namespace {

TEST(Random, Version4UuidsAreDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const auto uuid = random_uuid_v4(real_random());
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid_version(*uuid), 4);
    // The top two bits of byte 8 hold the variant, binary 10, so the byte lies between 0x80 and
    // 0xBF.
    EXPECT_EQ((*uuid)[8] & 0xC0, 0x80);
    seen.insert(format_uuid(*uuid));
  }
  EXPECT_EQ(seen.size(), 100u);
}

class BrokenRandom : public RandomSource {
 public:
  Status fill(std::span<std::uint8_t>) override { return error("no entropy"); }
};

TEST(Random, FailureIsReported) {
  BrokenRandom broken;
  const auto uuid = random_uuid_v4(broken);
  ASSERT_FALSE(uuid);
  EXPECT_EQ(uuid.error(), "no entropy");
}

}  // namespace
}  // namespace orlu::platform
