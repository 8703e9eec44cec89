/*
 * Checks the pictures built into the program. One test walks all the keys, decodes each picture
 * with the system decoder and checks its sides and the number of each kind; the other looks up
 * single keys, present and absent.
 */
#include "native_overlay/assets/embedded_assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "native_overlay/assets/image_decoding.h"
#include "platform/image/system_image_decoder.h"

namespace orlu::native_overlay {
namespace {

// A missing key and a failed decode both give a default ImageSize, leaving it to the caller's size
// checks to report them.
platform::ImageSize size_of(std::string_view key) {
  auto bytes = embedded_asset_bytes(key);
  if (!bytes) {
    return {};
  }
  auto image = decode_image_bytes(platform::system_image_decoder(), *bytes);
  return image ? platform::ImageSize{image->width, image->height} : platform::ImageSize{};
}

TEST(EmbeddedAssets, HoldsEveryHeroMedalStarAndTheIcon) {
  int heroes = 0;
  int others = 0;
  for (std::string_view key : embedded_asset_keys()) {
    const platform::ImageSize size = size_of(key);
    if (key.starts_with("npc_dota_hero_")) {
      ++heroes;
      const bool small = key == "npc_dota_hero_drow_ranger";
      EXPECT_EQ(size.width, small ? 128u : 256u) << key;
      EXPECT_EQ(size.height, small ? 72u : 144u) << key;
    } else {
      // Whatever lacks the hero prefix lands here, so a stray key upsets the count below even if
      // its picture is 256 x 256.
      ++others;
      EXPECT_EQ(size.width, 256u) << key;
      EXPECT_EQ(size.height, 256u) << key;
    }
  }
  EXPECT_EQ(heroes, 127);
  EXPECT_EQ(others, 16);  // 10 medals, 5 star badges, the icon
}

TEST(EmbeddedAssets, KeysMatchExactly) {
  const struct {
    const char* key;
    bool present;
  } cases[] = {
      {"npc_dota_hero_antimage", true},
      {"NPC_DOTA_HERO_ANTIMAGE", false},
      {"npc_dota_hero_largo", true},
      {"rank_8", true},
      {"rank_8b", true},
      {"rank_8c", true},
      {"rank_8a", false},
      {"rank_9", false},
      {"stars_5", true},
      {"stars_0", false},
      {"__orlu_app_icon", true},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(embedded_asset_bytes(c.key).has_value(), c.present) << c.key;
  }
  // Finding both keys would not show that they lead to different pictures, so the bytes themselves
  // are compared.
  EXPECT_FALSE(
      std::ranges::equal(*embedded_asset_bytes("rank_8"), *embedded_asset_bytes("rank_8b")))
      << "three different medals";
}

}  // namespace
}  // namespace orlu::native_overlay
