// Pictures drawn by the Cairo canvas: scaled once per size and sub-pixel place and kept, read
// in place from shared pixels, and the same on every paint.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/cairo_canvas.h"

namespace orlu::platform {
namespace {

// A 64 x 36 picture with a fixed pattern of colours and some translucent columns.
std::shared_ptr<const BgraImage> pattern() {
  auto image = std::make_shared<BgraImage>();
  image->width = 64;
  image->height = 36;
  // The multiplier and increment run in unsigned 32-bit arithmetic, which wraps the same way
  // everywhere, so each call builds the same picture.
  std::uint32_t noise = 7;  // fixed seed
  for (std::uint32_t y = 0; y < image->height; ++y) {
    for (std::uint32_t x = 0; x < image->width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // Columns 0, 7, 14 and so on up to 63 take their alpha from the top byte of the noise; the
      // rest are opaque.
      const unsigned alpha = x % 7 == 0 ? (noise >> 24) : 255;
      // Bytes go in as blue, green, red, alpha, with the colours already multiplied by alpha: at
      // alpha 128 a blue of 255 is stored as 128, so no colour exceeds its alpha.
      image->pixels.insert(image->pixels.end(),
                           {static_cast<std::uint8_t>(((noise >> 8) & 255) * alpha / 255),
                            static_cast<std::uint8_t>((x * 3 & 255) * alpha / 255),
                            static_cast<std::uint8_t>((y * 5 & 255) * alpha / 255),
                            static_cast<std::uint8_t>(alpha)});
    }
  }
  return image;
}

struct Frame {
  Rect rect;
  double opacity;
};

// Clears and refills the background first, so that two paints on one canvas start alike and may be
// compared byte by byte. The result is a copy, which a later paint on the same canvas cannot
// change.
std::vector<std::uint8_t> paint(CairoCanvas& canvas, const CanvasImage& image,
                                const std::vector<Frame>& frames) {
  canvas.clear();
  canvas.fill_rect({0, 0, 400, 300}, {0.1f, 0.2f, 0.3f, 0.9f});
  for (const Frame& frame : frames) {
    canvas.draw_image(image, frame.rect, frame.opacity);
  }
  auto pixels = canvas.finish();
  EXPECT_TRUE(pixels);
  return {pixels->begin(), pixels->end()};
}

TEST(CairoScaledImages, APictureIsScaledOncePerSizeAndPlaceAndDrawsTheSameEveryPaint) {
  // The rectangles are left, top, right, bottom in units that `scale` multiplies. In the last case
  // the boxes become 144 x 81 and 60 x 33.75 pixels, two sizes and so two kept pictures.
  const struct {
    double scale;
    std::vector<Frame> frames;
    std::size_t kept;
  } cases[] = {
      {1, {{{21, 10, 75, 64}, 1}}, 1},
      {1.75, {{{21, 10, 75, 64}, 1}}, 1},
      // Two rows apart by whole pixels share one; a half-pixel shift or an opacity is another.
      {1, {{{21, 10, 75, 64}, 1}, {{21, 110, 75, 164}, 1}}, 1},
      {1, {{{21, 10, 75, 64}, 1}, {{21.5, 110, 75.5, 164}, 1}}, 2},
      {1, {{{200, 10, 242, 52}, 1}, {{200, 10, 242, 52}, 0.76}}, 2},
      {1.5, {{{100.5, 33.25, 196.5, 87.25}, 1}, {{7, 200, 47, 222.5}, 1}}, 2},
  };
  for (const auto& c : cases) {
    // Each case has a canvas of its own, so the count starts from nothing.
    auto canvas = CairoCanvas::create(700, 500, c.scale);
    ASSERT_TRUE(canvas);
    auto image = (*canvas)->make_shared_image(pattern());
    ASSERT_NE(image, nullptr);
    const std::vector<std::uint8_t> first = paint(**canvas, *image, c.frames);
    EXPECT_EQ((*canvas)->scaled_image_count(), c.kept) << c.scale;
    const std::vector<std::uint8_t> second = paint(**canvas, *image, c.frames);
    // An unchanged count shows that the second paint found its pictures among those kept by the
    // first.
    EXPECT_EQ((*canvas)->scaled_image_count(), c.kept) << c.scale;
    EXPECT_TRUE(first == second) << c.scale << ": a kept picture draws what the first did";
    // A canvas that keeps nothing scales on every draw and draws alike within rounding.
    auto direct = CairoCanvas::create(700, 500, c.scale, 0);
    ASSERT_TRUE(direct);
    auto direct_image = (*direct)->make_shared_image(pattern());
    const std::vector<std::uint8_t> unkept = paint(**direct, *direct_image, c.frames);
    EXPECT_EQ((*direct)->scaled_image_count(), 0u);
    // Both canvases have the same size and scale, so equal indexes mean the same channel of the
    // same pixel. The largest difference may be 6 of 255.
    int most = 0;
    for (std::size_t i = 0; i < unkept.size(); ++i) {
      most = std::max(most, std::abs(int{unkept[i]} - int{first[i]}));
    }
    EXPECT_LE(most, 6) << c.scale;
  }
}

TEST(CairoScaledImages, WhatIsKeptStaysWithinItsBytesAndGoesWithItsPicture) {
  // One 54 x 54 picture of 4-byte pixels needs 11664 bytes, so forty would need 466560 and at most
  // five fit in 65536. The shifts must therefore push pictures out, yet leave more than one.
  auto canvas = CairoCanvas::create(400, 300, 1, 64 * 1024);
  ASSERT_TRUE(canvas);
  auto image = (*canvas)->make_shared_image(pattern());
  for (int shift = 0; shift < 40; ++shift) {  // forty sub-pixel places of a 54 x 54 box
    (*canvas)->draw_image(*image, {20 + shift / 40.0, 10, 74 + shift / 40.0, 64}, 1);
  }
  EXPECT_GT((*canvas)->scaled_image_count(), 1u);
  EXPECT_LE((*canvas)->scaled_image_bytes(), 64u * 1024u);
  // The canvas outlives the image here, so the zeros come from the image's end and not from the
  // canvas's.
  image.reset();
  EXPECT_EQ((*canvas)->scaled_image_count(), 0u);
  EXPECT_EQ((*canvas)->scaled_image_bytes(), 0u);
}

TEST(CairoScaledImages, SharedPixelsAreDrawnInPlaceNotCopied) {
  auto canvas = CairoCanvas::create(20, 20, 1);
  ASSERT_TRUE(canvas);
  // Four opaque red pixels, in blue, green, red, alpha order.
  auto red = std::make_shared<const BgraImage>(
      BgraImage{2, 2, {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}});
  auto image = (*canvas)->make_shared_image(red);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(red.use_count(), 2) << "the canvas image holds the pixels themselves";
  (*canvas)->clear();
  (*canvas)->draw_image(*image, {0, 0, 10, 10}, 1);
  auto pixels = (*canvas)->finish();
  ASSERT_TRUE(pixels);
  // Row 5, column 5 of a canvas 20 pixels wide, well inside the 10 x 10 square: byte (105 * 4) + 2
  // = 422 is its red.
  EXPECT_EQ((*pixels)[(5 * 20 + 5) * 4 + 2], 255);
  image.reset();
  // Back to the test's own reference: after drawing, nothing in the living canvas holds on to the
  // pixels.
  EXPECT_EQ(red.use_count(), 1);
}

}  // namespace
}  // namespace orlu::platform
