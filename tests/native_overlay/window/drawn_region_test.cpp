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
  // Callers take the width from the first row, so the rows of one picture must be equally long; an
  // uneven row would shift the pixels after it.
  for (const std::string& row : rows) {
    for (const char c : row) {
      const std::uint8_t alpha = c == '#' ? 255 : c == '.' ? 1 : 0;
      // Four bytes a pixel with alpha last. The colour bytes stay zero, so a region can come from
      // alpha alone.
      pixels.insert(pixels.end(), {0, 0, 0, alpha});
    }
  }
  return pixels;
}

// The comparison includes order: bands from top to bottom, and runs from left to right within a
// band. Equal neighbouring rows share one band, and a row with other runs starts a new one. In
// "two panels side by side, then one" the left panel is therefore split into {0, 0, 2, 2} and {0,
// 2, 2, 1}, although its columns never change.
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
  // Two rows of two pixels are 16 bytes, while 2 x 3 needs 24.
  EXPECT_TRUE(drawn_region(pixels, 2, 3).empty());
  // A width of zero needs no bytes, so here the empty result comes from the size and not from a
  // short buffer.
  EXPECT_TRUE(drawn_region(pixels, 0, 2).empty());
}

// A region kept from paint to paint: after the picture changes inside some boxes, the region
// read again there alone is the one a read of the whole picture gives.
TEST(DrawnRegion, ReadAgainOnlyInTheChangedBoxesItIsTheWholeReadsRegion) {
  // The boxes must cover each pixel that differs between the pictures, but may be larger or reach
  // outside. {2, -3, 9, 9} on a 4 x 2 picture comes down to columns 2 and 3 of both rows.
  const struct {
    std::string name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::vector<PixelRect> changed;
  } cases[] = {
      {"a panel appears",
       {"      ", "      ", "      "},
       {"      ", " ###  ", "      "},
       {{1, 1, 3, 1}}},
      {"a panel goes", {"######", "######"}, {"######", "##  ##"}, {{2, 1, 2, 1}}},
      {"a run cut at the box's left edge is joined again", {"######"}, {"######"}, {{3, 0, 3, 1}}},
      {"a run grows into the box from both sides", {"##  ##"}, {"######"}, {{2, 0, 2, 1}}},
      {"a run in the box meets the runs outside it", {"# #  # #"}, {"# #### #"}, {{3, 0, 2, 1}}},
      {"a run splits in two inside the box", {"########"}, {"###  ###"}, {{1, 0, 6, 1}}},
      {"the box at the picture's edges",
       {"#   ", "    ", "   #"},
       {"    ", "    ", "####"},
       {{0, 0, 1, 1}, {0, 2, 4, 1}}},
      {"two boxes in one row", {"# # # #"}, {"### ###"}, {{1, 0, 1, 1}, {5, 0, 1, 1}}},
      {"boxes past the picture are cut to it", {"    ", "    "}, {"  ##", "  ##"}, {{2, -3, 9, 9}}},
      {"a new band between two of the same runs",
       {" ## ", " ## ", " ## "},
       {" ## ", "####", " ## "},
       {{0, 1, 4, 1}}},
      {"nothing changed", {"# ", " #"}, {"# ", " #"}, {}},
  };
  for (const auto& c : cases) {
    const auto width = static_cast<std::uint32_t>(c.before.front().size());
    const auto height = static_cast<std::uint32_t>(c.before.size());
    DrawnRegion kept;
    const std::vector<std::uint8_t> before = picture(c.before);
    // The first call has nothing kept and fills the state that the second one updates. Both use
    // the same size, since a new size would cause a whole read and bypass the boxes.
    EXPECT_EQ(kept.region(before, width, height), drawn_region(before, width, height)) << c.name;
    const std::vector<std::uint8_t> after = picture(c.after);
    // The boxes have to be reported before the region is asked for again, or the kept one would be
    // out of date.
    kept.changed(c.changed);
    EXPECT_EQ(kept.region(after, width, height), drawn_region(after, width, height)) << c.name;
  }
}

TEST(DrawnRegion, AKeptRegionReadsTheWholePictureWhenItsSizeChangesOrItWasForgotten) {
  DrawnRegion kept;
  const std::vector<std::uint8_t> first = picture({"##  ", "##  "});
  EXPECT_EQ(kept.region(first, 4, 2), (std::vector<PixelRect>{{0, 0, 2, 2}}));
  // Changes it was not told of are read after a new size and after forget().
  const std::vector<std::uint8_t> wider = picture({"  ###", "  ###"});
  EXPECT_EQ(kept.region(wider, 5, 2), (std::vector<PixelRect>{{2, 0, 3, 2}}));
  kept.forget();
  // The size is still 5 x 2 and no box was reported, so only forget() can bring these pixels in.
  const std::vector<std::uint8_t> other = picture({"#    ", "    #"});
  EXPECT_EQ(kept.region(other, 5, 2), drawn_region(other, 5, 2));
  // Too many changed boxes before a region count as everything changed.
  std::vector<PixelRect> many(70, PixelRect{0, 0, 1, 1});
  // All 70 boxes name the top left pixel, which is drawn before and after. The real changes lie
  // elsewhere, so reading just the boxes would give a stale region and fail the check.
  kept.changed(many);
  const std::vector<std::uint8_t> last = picture({"#####", "     "});
  EXPECT_EQ(kept.region(last, 5, 2), drawn_region(last, 5, 2));
}

}  // namespace
}  // namespace orlu::native_overlay
