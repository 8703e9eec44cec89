#include "native_overlay/window/drawn_region.h"

#include <utility>

namespace orlu::native_overlay {
namespace {

using Runs = std::vector<std::pair<std::int32_t, std::int32_t>>;  // [first, end) columns

Runs row_runs(const std::uint8_t* row, std::uint32_t width) {
  Runs runs;
  std::int32_t start = -1;
  for (std::uint32_t x = 0; x < width; ++x) {
    const bool drawn = row[std::size_t{x} * 4 + 3] != 0;
    const auto column = static_cast<std::int32_t>(x);
    if (drawn && start < 0) {
      start = column;
    } else if (!drawn && start >= 0) {
      runs.emplace_back(start, column);
      start = -1;
    }
  }
  if (start >= 0) {
    runs.emplace_back(start, static_cast<std::int32_t>(width));
  }
  return runs;
}

}  // namespace

std::vector<PixelRect> drawn_region(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                    std::uint32_t height) {
  std::vector<PixelRect> rects;
  const std::size_t stride = std::size_t{width} * 4;
  if (width == 0 || pixels.size() < stride * height) {
    return rects;
  }
  Runs band;
  std::int32_t band_top = 0;
  const auto close_band = [&](std::int32_t bottom) {
    for (const auto& [first, end] : band) {
      rects.push_back({first, band_top, end - first, bottom - band_top});
    }
  };
  for (std::uint32_t y = 0; y < height; ++y) {
    Runs runs = row_runs(pixels.data() + stride * y, width);
    if (runs != band) {
      close_band(static_cast<std::int32_t>(y));
      band = std::move(runs);
      band_top = static_cast<std::int32_t>(y);
    }
  }
  close_band(static_cast<std::int32_t>(height));
  return rects;
}

}  // namespace orlu::native_overlay
