// The drawn part of a picture, which alone shows where no compositor blends the window.
#include "native_overlay/window/drawn_region.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu::native_overlay {
namespace {

// A picture from rows of '#' (drawn, alpha 255), '.' (alpha 1: drawn, nearly clear) and ' '
// (transparent).
std::vector<std::uint8_t> picture(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> pixels;
  for (const std::string& row : rows) {
    for (const char c : row) {
      const std::uint8_t alpha = c == '#' ? 255 : c == '.' ? 1 : 0;
      pixels.insert(pixels.end(), {0, 0, 0, alpha});
    }
  }
  return pixels;
}

TEST(DrawnRegion, DrawnPixelsInBandsAndNothingElse) {
  const struct {
    std::string name;
    std::vector<std::string> rows;
    std::vector<PixelRect> region;
  } cases[] = {
      {"nothing drawn", {"    ", "    "}, {}},
      {"everything drawn", {"####", "####"}, {{0, 0, 4, 2}}},
      {"a panel with the game around it", {"      ", " #### ", " #### ", "      "}, {{1, 1, 4, 2}}},
      {"two panels side by side, then one",
       {"## ## ", "## ## ", "##    "},
       {{0, 0, 2, 2}, {3, 0, 2, 2}, {0, 2, 2, 1}}},
      {"rounded corners make bands of their own",
       {" ## ", "####", " ## "},
       {{1, 0, 2, 1}, {0, 1, 4, 1}, {1, 2, 2, 1}}},
      {"nearly clear pixels are drawn too", {"..  ", "  ##"}, {{0, 0, 2, 1}, {2, 1, 2, 1}}},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> pixels = picture(c.rows);
    const auto width = static_cast<std::uint32_t>(c.rows.front().size());
    const auto height = static_cast<std::uint32_t>(c.rows.size());
    EXPECT_EQ(drawn_region(pixels, width, height), c.region) << c.name;
  }
}

TEST(DrawnRegion, APictureShorterThanItsSizeHasNoRegion) {
  const std::vector<std::uint8_t> pixels = picture({"##", "##"});
  EXPECT_TRUE(drawn_region(pixels, 2, 3).empty());
  EXPECT_TRUE(drawn_region(pixels, 0, 2).empty());
}

}  // namespace
}  // namespace orlu::native_overlay
