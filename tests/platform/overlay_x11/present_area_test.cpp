// What a present of the overlay's picture sends: the changed and the lost boxes as disjoint bands
// inside the picture, and the whole picture whenever the window may hold none of it.
#include "platform/overlay_x11/present_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu::platform::overlay_x11 {
namespace {

using Boxes = std::vector<PixelRect>;

// Boxes are x, y, width, height, and the result runs top to bottom, then left to right. In the
// crosswise case the edges at rows 0, 2, 4 and 6 make three bands: columns 0 to 4, then 0 to 6,
// then 2 to 6. Bands join downwards only when they touch and cover the same columns, so the gap
// case keeps its left box in three pieces.
TEST(BandedUnion, TheSamePixelsAsDisjointBands) {
  const struct {
    std::string name;
    Boxes boxes;
    Boxes bands;
  } cases[] = {
      {"nothing", {}, {}},
      {"one box", {{2, 3, 4, 5}}, {{2, 3, 4, 5}}},
      {"empty and negative boxes add nothing", {{2, 3, 0, 5}, {2, 3, 4, -1}}, {}},
      {"cut to the picture", {{-5, -5, 10, 10}, {15, 8, 10, 10}}, {{0, 0, 5, 5}, {15, 8, 5, 2}}},
      {"past the picture", {{20, 0, 4, 4}, {0, 10, 4, 4}}, {}},
      {"a box inside another", {{0, 0, 10, 10}, {2, 2, 3, 3}}, {{0, 0, 10, 10}}},
      {"the same box twice", {{1, 1, 3, 3}, {1, 1, 3, 3}}, {{1, 1, 3, 3}}},
      {"overlapping side by side join", {{0, 0, 4, 2}, {3, 0, 4, 2}}, {{0, 0, 7, 2}}},
      {"touching side by side join", {{0, 0, 4, 2}, {4, 0, 4, 2}}, {{0, 0, 8, 2}}},
      {"apart side by side stay apart, left first",
       {{6, 0, 2, 2}, {0, 0, 4, 2}},
       {{0, 0, 4, 2}, {6, 0, 2, 2}}},
      {"the same columns one under the other join", {{1, 0, 3, 2}, {1, 2, 3, 4}}, {{1, 0, 3, 6}}},
      {"overlapping crosswise make three bands",
       {{0, 0, 4, 4}, {2, 2, 4, 4}},
       {{0, 0, 4, 2}, {0, 2, 6, 2}, {2, 4, 4, 2}}},
      {"a band with a gap between its boxes",
       {{0, 0, 2, 3}, {5, 1, 2, 1}},
       {{0, 0, 2, 1}, {0, 1, 2, 1}, {5, 1, 2, 1}, {0, 2, 2, 1}}},
      {"bands apart do not join", {{0, 0, 2, 2}, {0, 4, 2, 2}}, {{0, 0, 2, 2}, {0, 4, 2, 2}}},
  };
  for (const auto& c : cases) {
    // In a picture 20 wide and 10 high, {15, 8, 10, 10} keeps 20 - 15 = 5 columns and 10 - 8 = 2
    // rows.
    EXPECT_EQ(banded_union(c.boxes, 20, 10), c.bands) << c.name;
  }
}

TEST(PresentArea, SendsTheWholePictureUntilTheWindowHoldsItThenOnlyWhatChangedOrWasLost) {
  // One object goes through all the steps, so each starts from what the one before left and their
  // order matters.
  PresentArea area;
  const Boxes whole{{0, 0, 20, 10}};
  const Boxes none;
  const Boxes row{{0, 4, 20, 1}};
  const Boxes popup{{5, 2, 6, 5}};
  // What happens before each present, and the boxes it sends.
  const struct {
    std::string name;
    void (*before)(PresentArea&);
    Boxes changed;
    // A change of width alone calls for the whole picture, also on the way back to 20, where just
    // a row changed.
    std::int32_t width;
    Boxes sent;
  } steps[] = {
      {"the first present", nullptr, row, 20, whole},
      {"nothing changed", nullptr, none, 20, none},
      {"a row changed", nullptr, row, 20, row},
      {"an exposure",
       [](PresentArea& a) {
         a.lose({5, 2, 6, 5});
       },
       none, 20, popup},
      {"an exposure and a change",
       [](PresentArea& a) {
         // The changed row 4 crosses the lost box, which covers rows 2 to 6, so the box is sent in
         // two parts, rows 2 to 3 and rows 5 to 6, around the full-width row.
         a.lose({5, 2, 6, 5});
       },
       row,
       20,
       {{5, 2, 6, 2}, {0, 4, 20, 1}, {5, 5, 6, 2}}},
      {"the exposure was sent once", nullptr, none, 20, none},
      {"mapped again", [](PresentArea& a) { a.lose_all(); }, none, 20, whole},
      {"a picture of another size", nullptr, none, 18, {{0, 0, 18, 10}}},
      {"back at the first size", nullptr, row, 20, whole},
      {"an exposure storm is the whole window",
       [](PresentArea& a) {
         // These 100 lost pixels all lie in row 0 and their union would be {0, 0, 20, 1}, yet the
         // whole picture is expected: so many losses count as losing everything.
         for (int i = 0; i < 100; ++i) {
           a.lose({i % 20, 0, 1, 1});
         }
       },
       none, 20, whole},
  };
  for (const auto& step : steps) {
    if (step.before != nullptr) {
      step.before(area);
    }
    EXPECT_EQ(area.take(step.changed, step.width, 10), step.sent) << step.name;
  }
}

TEST(PresentArea, AnExposureBeforeTheFirstPresentAddsNothingToTheWhole) {
  PresentArea area;
  area.lose({3, 3, 2, 2});
  EXPECT_EQ(area.take({}, 20, 10), (Boxes{{0, 0, 20, 10}}));
  // The first take used up the lost box too, so nothing is left to send.
  EXPECT_EQ(area.take({}, 20, 10), Boxes{});
}

}  // namespace
}  // namespace orlu::platform::overlay_x11
