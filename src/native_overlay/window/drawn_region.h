// The part of a painted picture that is drawn: where no compositor blends the window's alpha, the
// window shows only these pixels and the game stays visible everywhere else.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "support/geometry.h"

namespace orlu::native_overlay {

// The pixels of a `width` x `height` picture of premultiplied BGRA whose alpha is not 0, as
// rectangles in bands from the top: the rows of a band have the same runs, and a band's
// rectangles run from left to right (the order XShape calls YX-banded).
std::vector<PixelRect> drawn_region(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                    std::uint32_t height);

// The drawn region of one picture kept from paint to paint: after a paint only the pixels inside
// the boxes it changed are read again, and the region is the one drawn_region gives.
class DrawnRegion {
 public:
  // The picture changed inside these boxes (of its pixels) since the last region.
  void changed(std::span<const PixelRect> boxes);
  // Nothing of the picture is known: the next region reads all of it.
  void forget();
  std::vector<PixelRect> region(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                std::uint32_t height);

  using Runs = std::vector<std::pair<std::int32_t, std::int32_t>>;  // [first, end) columns

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<Runs> rows_;  // each row's runs; empty: none known
  std::vector<PixelRect> pending_;
  bool all_pending_ = true;
  std::vector<PixelRect> region_;
};

}  // namespace orlu::native_overlay
