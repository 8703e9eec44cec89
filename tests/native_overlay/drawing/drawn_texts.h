// The texts one paint of the renderer draws, captured with their formats and rectangles (widths
// from the capture's stand-in measure).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "native_overlay/renderer/overlay_renderer.h"
#include "platform/image/system_image_decoder.h"
#include "text_capture.h"

namespace orlu::native_overlay::testing {

inline std::vector<DrawnText> drawn_texts(const PaintRequest& request) {
  std::vector<DrawnText> texts;
  OverlayRenderer renderer(
      [&texts](std::uint32_t w, std::uint32_t h,
               double) -> Result<std::unique_ptr<platform::PictureCanvas>> {
        return std::unique_ptr<platform::PictureCanvas>(
            std::make_unique<TextCapture>(w, h, texts, nullptr));
      },
      platform::system_image_decoder(), nullptr);
  EXPECT_TRUE(renderer.paint(request));
  return texts;
}

}  // namespace orlu::native_overlay::testing
