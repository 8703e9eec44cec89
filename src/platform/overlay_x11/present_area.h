// Which pixels a present copies into the overlay window: those the picture changed in since the
// last present, and those the window lost (all of them after a map, a new size or a new picture
// size; what the server exposed), as disjoint boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "support/geometry.h"

namespace orlu::platform::overlay_x11 {

// The pixels of `boxes` inside a `width` x `height` picture, as disjoint boxes in bands from
// the top, each band's boxes from left to right (the order XShape calls YX-banded); a band takes
// the place of the one above it when their boxes have the same columns and meet.
std::vector<PixelRect> banded_union(std::span<const PixelRect> boxes, std::int32_t width,
                                    std::int32_t height);

class PresentArea {
 public:
  // The window holds nothing of the picture, as after a map or a resize.
  void lose_all();
  // The server lost the window's pixels inside `box` (an exposure).
  void lose(const PixelRect& box);
  // What a present of a `width` x `height` picture that changed inside `changed` since the
  // last one copies; the window then holds the whole picture.
  std::vector<PixelRect> take(std::span<const PixelRect> changed, std::int32_t width,
                              std::int32_t height);

 private:
  struct Size {
    std::int32_t width, height;
    friend bool operator==(const Size&, const Size&) = default;
  };
  std::optional<Size> held_;  // the size of the picture the window holds; none: it holds none
  std::vector<PixelRect> lost_;
};

}  // namespace orlu::platform::overlay_x11
