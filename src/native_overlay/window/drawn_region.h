// The part of a painted picture that is drawn: where no compositor blends the window's alpha, the
// window shows only these pixels and the game stays visible everywhere else.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/geometry.h"

namespace orlu::native_overlay {

// The pixels of a `width` x `height` picture of premultiplied BGRA whose alpha is not 0, as
// rectangles in bands from the top: the rows of a band have the same runs, and a band's
// rectangles run from left to right (the order XShape calls YX-banded).
std::vector<PixelRect> drawn_region(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                    std::uint32_t height);

}  // namespace orlu::native_overlay
