/*
 * Draws a rectangle, a text and an image on a canvas that writes its calls down as text, and
 * compares the lines.
 */
#include "testing/recording_canvas.h"

#include <gtest/gtest.h>

namespace orlu::testing {
namespace {

TEST(RecordingCanvas, WritesOneLinePerCall) {
  RecordingCanvas canvas;
  canvas.fill_rect({10, 0, 20.5f, 10.126f}, {1, 0, 0, 0.5f});
  canvas.draw_text("ПОИСК", {11, true, platform::TextAlign::centre, false}, {0, 0, 200, 20},
                   {0.945f, 0.953f, 0.961f, 1});
  auto image = canvas.make_image({4, 2, {}});
  canvas.draw_image(*image, {0, 0, 4, 2}, 0.76f);
  // Making the image adds no line. Numbers are rounded to two decimals, 10.126 to 10.13, and
  // colour parts to bytes, 0.5 to 80 in hex.
  const std::vector<std::string> expected = {
      "fill_rect 10 0 20.5 10.13 #ff000080",
      "text \"ПОИСК\" 11b centre 0 0 200 20 #f1f3f5ff",
      "image 4x2 0 0 4 2 o0.76",
  };
  EXPECT_EQ(canvas.lines, expected);
}

}  // namespace
}  // namespace orlu::testing
