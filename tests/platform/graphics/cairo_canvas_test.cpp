/*
 * Draws small pictures through the Cairo canvas and checks them pixel by pixel. The draw helper
 * creates a canvas, clears it, runs the test's painting and finishes it; the pixels that finish()
 * returns are then read through Picture. Later tests keep using one canvas over several pictures
 * to check the cache of text layouts and the kept base, whose calls depend on what was drawn and
 * kept before.
 */
#include "platform/graphics/cairo_canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orlu::platform {
namespace {

using Pixel = std::array<int, 4>;  // blue, green, red, alpha (premultiplied)

// Keeps the canvas together with the view of its pixels, since the span owns nothing. Moving a
// Picture moves only the pointer, so the canvas stays where it is.
struct Picture {
  std::unique_ptr<CairoCanvas> canvas;
  std::span<std::uint8_t> pixels;

  Pixel at(std::uint32_t x, std::uint32_t y) const {
    // Four bytes a pixel and no padding between rows: in a picture 40 wide, (15, 5) starts at (5 *
    // 40 + 15) * 4 = 860.
    const std::size_t i = (std::size_t{y} * canvas->width() + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
  // Pixels with any coverage inside the given device-pixel box.
  int inked(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const {
    // The right and lower bounds are excluded, so boxes that share an edge count no pixel twice.
    int count = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = x0; x < x1; ++x) {
        count += at(x, y)[3] != 0 ? 1 : 0;
      }
    }
    return count;
  }
};

template <class Draw>
Picture draw(std::uint32_t width, std::uint32_t height, float scale, Draw&& paint) {
  // The scale changes only how the painting's coordinates are mapped; width and height are device
  // pixels.
  auto canvas = CairoCanvas::create(width, height, scale);
  EXPECT_TRUE(canvas) << canvas.error();
  Picture picture{std::move(*canvas), {}};
  picture.canvas->clear();
  paint(*picture.canvas);
  auto pixels = picture.canvas->finish();
  EXPECT_TRUE(pixels);
  picture.pixels = *pixels;
  return picture;
}

constexpr Colour kPanel{0.035f, 0.055f, 0.075f, 0.992f};
constexpr Colour kWhite{1, 1, 1, 1};
constexpr TextFormat kBody{12, false, TextAlign::leading, false};

TEST(CairoCanvas, StartsTransparentAndFillsPremultiplied) {
  auto picture = draw(40, 20, 1, [](Canvas& c) {
    // Half-opaque red: alpha is 0.5 * 255, rounded to 128, and red is stored already multiplied by
    // it, so it is 128 too and not 255.
    c.fill_rect({10, 0, 20, 10}, {1, 0, 0, 0.5f});
    c.fill_rect({20, 0, 30, 10}, kPanel);
  });
  EXPECT_EQ(picture.at(0, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(picture.at(15, 5), (Pixel{0, 0, 128, 128}));
  const Pixel panel = picture.at(25, 5);
  EXPECT_EQ(panel[3], 253);
  EXPECT_NEAR(panel[0], 19, 1);  // 0.075 * 253
  EXPECT_NEAR(panel[2], 9, 1);   // 0.035 * 253
  EXPECT_EQ(picture.at(25, 15), (Pixel{0, 0, 0, 0}));
}

TEST(CairoCanvas, DrawsInDeviceIndependentPixels) {
  // Ten units at 1.5 cover 15 device pixels, columns and rows 0 to 14, so 14 is the last full one
  // and 15 is untouched.
  auto picture = draw(30, 30, 1.5f, [](Canvas& c) { c.fill_rect({0, 0, 10, 10}, kWhite); });
  EXPECT_EQ(picture.at(14, 14)[3], 255);
  EXPECT_EQ(picture.at(15, 15)[3], 0);
}

TEST(CairoCanvas, RoundedCornersStayClear) {
  // The corner pixel lies wholly outside the arc: its nearest point to the arc's centre (8, 8) is
  // about 9.9 away, more than the radius of 8. Column 20 is on the straight part of the edge.
  auto picture = draw(40, 40, 1, [](Canvas& c) { c.fill_rounded_rect({0, 0, 40, 40}, 8, kWhite); });
  EXPECT_EQ(picture.at(0, 0)[3], 0);
  EXPECT_EQ(picture.at(20, 0)[3], 255);
  EXPECT_EQ(picture.at(20, 20)[3], 255);
}

TEST(CairoCanvas, GradientsRunFromEdgeToEdge) {
  auto picture = draw(10, 100, 1, [](Canvas& c) {
    // With the last argument true the colour changes from top to bottom. Row 50 has its centre at
    // 50.5 of 100, so about 129 is expected.
    c.fill_gradient({0, 0, 10, 100}, {0, 0, 0, 1}, {1, 1, 1, 1}, true);
  });
  EXPECT_LT(picture.at(5, 1)[0], 10);
  EXPECT_GT(picture.at(5, 98)[0], 245);
  EXPECT_NEAR(picture.at(5, 50)[0], 128, 4);
}

TEST(CairoCanvas, TextIsClippedToItsRectangle) {
  auto picture = draw(200, 40, 1, [](Canvas& c) {
    c.draw_text("Очень длинное имя игрока без конца", kBody, {10, 10, 60, 26}, kWhite);
  });
  EXPECT_GT(picture.inked(10, 10, 60, 26), 20) << "Cyrillic glyphs are drawn";
  // To the right, left and below there must be no ink at all; a faint antialiased pixel would
  // count as well.
  EXPECT_EQ(picture.inked(60, 0, 200, 40), 0);
  EXPECT_EQ(picture.inked(0, 0, 10, 40), 0);
  EXPECT_EQ(picture.inked(0, 26, 200, 40), 0);
}

TEST(CairoCanvas, CentredTextSitsInTheMiddle) {
  const TextFormat centred{11, true, TextAlign::centre, false};
  auto picture = draw(200, 20, 1, [&](Canvas& c) {
    c.draw_text("ПОИСК", centred, {0, 0, 200, 20}, kWhite);
  });
  // The middle of the box is 100, so the short word must stay within 30 pixels on either side of
  // it.
  EXPECT_EQ(picture.inked(0, 0, 70, 20), 0);
  EXPECT_EQ(picture.inked(130, 0, 200, 20), 0);
  EXPECT_GT(picture.inked(70, 0, 130, 20), 0);
}

TEST(CairoCanvas, EllipsisEndsALineThatDoesNotFit) {
  const TextFormat plain{9, false, TextAlign::leading, false};
  const TextFormat trimmed{9, false, TextAlign::leading, true};
  const char* text = "WWWWWWWWWWWWWWWWWWWW";
  // Both pictures use the same text and box and differ only in the trimming flag, so a difference
  // in ink comes from the ellipsis.
  auto cut = draw(100, 20, 1, [&](Canvas& c) { c.draw_text(text, plain, {0, 0, 50, 20}, kWhite); });
  auto ellipsis = draw(100, 20, 1, [&](Canvas& c) {
    c.draw_text(text, trimmed, {0, 0, 50, 20}, kWhite);
  });
  // The ellipsis leaves the right end of the box with the three dots' sparse ink only.
  EXPECT_LT(ellipsis.inked(40, 0, 50, 20), cut.inked(40, 0, 50, 20));
  EXPECT_GT(ellipsis.inked(0, 0, 40, 20), 0);
}

TEST(CairoCanvas, LineBreaksDoNotStartNewLines) {
  auto picture = draw(200, 60, 1, [](Canvas& c) {
    c.draw_text("one\ntwo", kBody, {0, 0, 200, 60}, kWhite);
  });
  // One line of this size fits in the top 20 rows; ink below them would be the second word on a
  // line of its own.
  EXPECT_EQ(picture.inked(0, 20, 200, 60), 0);
}

TEST(CairoCanvas, ImagesAreStretchedWithOpacity) {
  // Four opaque red pixels, each stored as blue, green, red, alpha.
  BgraImage red{2, 2, {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}};
  auto picture = draw(20, 20, 1, [&](Canvas& c) {
    auto image = c.make_image(red);
    // Leaves only the lambda when it fails; the pixel checks after draw() still run.
    ASSERT_NE(image, nullptr);
    c.draw_image(*image, {0, 0, 10, 10}, 0.5f);
  });
  const Pixel p = picture.at(5, 5);
  EXPECT_NEAR(p[2], 128, 1);
  EXPECT_NEAR(p[3], 128, 1);
  EXPECT_EQ(picture.at(12, 12)[3], 0);
}

// The texts of every picture keep their layouts while new texts come and go (a note being
// typed makes new ones at every key): when the cache is full, only layouts that neither this
// picture nor the one before used are dropped, never the ones still drawn.
TEST(CairoCanvas, TextLayoutsStayWhileTheyAreDrawn) {
  auto made = CairoCanvas::create(200, 40, 1);
  ASSERT_TRUE(made);
  CairoCanvas& canvas = **made;
  const auto draw_steady = [&canvas] {
    for (int i = 0; i < 50; ++i) {
      canvas.draw_text("Strix " + std::to_string(i), kBody, {0, 0, 200, 20}, kWhite);
    }
  };
  draw_steady();
  ASSERT_TRUE(canvas.finish());
  EXPECT_EQ(canvas.layouts_made(), 50u);
  for (int picture = 0; picture < 10; ++picture) {
    draw_steady();
    for (int i = 0; i < 300; ++i) {
      // picture * 300 + i never repeats, so each of the 3000 notes needs a layout of its own and
      // keeps pushing on the cache.
      canvas.draw_text("note " + std::to_string(picture * 300 + i), kBody, {0, 20, 200, 40},
                       kWhite);
    }
    ASSERT_TRUE(canvas.finish());
  }
  // 50 steady texts made once and 10 * 300 notes; a steady text dropped even once would raise the
  // sum.
  EXPECT_EQ(canvas.layouts_made(), 50u + 3000u) << "the steady texts were laid out again";
}

// The base is the device pixels that cover its area, whole: at 1.5 the area 1..3 DIP is
// columns 1..4. Outside it a restored picture is transparent, whatever was drawn there.
TEST(CairoCanvas, AKeptBaseBeginsALaterPictureInPlaceOfAClear) {
  Picture first = draw(8, 6, 1.5f, [](CairoCanvas& canvas) {
    canvas.fill_rect({0, 0, 8, 6}, kPanel);
    const Rect area{1, 1, 3, 3};
    canvas.keep_base({&area, 1});
  });
  // A copy, because the span shows the canvas's own memory, which the white fill below overwrites.
  const std::vector<std::uint8_t> kept(first.pixels.begin(), first.pixels.end());
  // 1 * 1.5 = 1.5 is rounded down to 1 and 3 * 1.5 = 4.5 up to 5, which gives 4 by 4 pixels of 4
  // bytes.
  EXPECT_EQ(first.canvas->base_bytes(), 4u * 4 * 4);
  // Covers the whole picture, so any pixel the restore misses shows up as white.
  first.canvas->fill_rect({0, 0, 8, 6}, kWhite);
  ASSERT_TRUE(first.canvas->restore_base());
  first.pixels = *first.canvas->finish();
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
      const std::size_t i = (std::size_t{y} * 8 + x) * 4;
      const Pixel wanted =
          inside ? Pixel{kept[i], kept[i + 1], kept[i + 2], kept[i + 3]} : Pixel{0, 0, 0, 0};
      EXPECT_EQ(first.at(x, y), wanted) << x << "," << y;
    }
  }

  // Another scale, or dropping it, lets the base go; the same scale keeps it.
  first.canvas->set_scale(1.5);
  EXPECT_TRUE(first.canvas->restore_base());
  first.canvas->set_scale(2);
  EXPECT_FALSE(first.canvas->restore_base());
  first.canvas->keep_base({&kEverywhere, 1});
  // An area larger than the picture is cut to it: 8 by 6 pixels.
  EXPECT_EQ(first.canvas->base_bytes(), 8u * 6 * 4);
  first.canvas->drop_base();
  EXPECT_EQ(first.canvas->base_bytes(), 0u);
  EXPECT_FALSE(first.canvas->restore_base());
}

// Restored inside boxes only: there the base, transparent where it holds nothing; everywhere
// else the picture stays as drawn.
TEST(CairoCanvas, AKeptBaseRestoresOnlyInsideTheBoxes) {
  Picture first = draw(8, 6, 1, [](CairoCanvas& canvas) {
    canvas.fill_rect({0, 0, 8, 6}, kPanel);
    const Rect area{1, 1, 3, 3};
    canvas.keep_base({&area, 1});
  });
  const Pixel panel = first.at(1, 1);
  first.canvas->fill_rect({0, 0, 8, 6}, kWhite);
  ASSERT_TRUE(first.canvas->finish());
  const Pixel white = first.at(0, 0);
  // A box is x, y, width, height: the first covers columns 2 to 5 of rows 0 to 2, the second, once
  // cut, all of row 5.
  const PixelRect boxes[] = {{2, 0, 4, 3}, {-5, 5, 100, 10}};  // the second cut to the picture
  ASSERT_TRUE(first.canvas->restore_base(boxes));
  first.pixels = *first.canvas->finish();
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool restored = (x >= 2 && x < 6 && y < 3) || y == 5;
      const bool in_base = x >= 1 && x < 3 && y >= 1 && y < 3;
      // For example, (2, 1) is in a box and in the base and becomes panel, (4, 1) is in a box only
      // and becomes transparent, and (1, 1) is in the base only and stays white.
      const Pixel wanted = !restored ? white : in_base ? panel : Pixel{0, 0, 0, 0};
      EXPECT_EQ(first.at(x, y), wanted) << x << "," << y;
    }
  }
  first.canvas->drop_base();
  EXPECT_FALSE(first.canvas->restore_base(boxes));
}

TEST(CairoCanvas, TinySizesBecomeOnePixel) {
  // A size of zero is raised to one pixel each way and is not treated as an error.
  auto canvas = CairoCanvas::create(0, 0, 1);
  ASSERT_TRUE(canvas);
  EXPECT_EQ((*canvas)->width(), 1u);
  EXPECT_EQ((*canvas)->height(), 1u);
}

}  // namespace
}  // namespace orlu::platform
