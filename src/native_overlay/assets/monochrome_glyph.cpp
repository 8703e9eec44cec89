#include "native_overlay/assets/monochrome_glyph.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orlu::native_overlay {
namespace {

constexpr unsigned kSeedAlpha = 48;
constexpr unsigned kGrey = 196;

// Pass 1: opacity from the un-premultiplied brightness, colour a fixed grey.
void to_grey(std::span<std::uint8_t> pixels) {
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const std::uint64_t blue = pixels[i];
    const std::uint64_t green = pixels[i + 1];
    const std::uint64_t red = pixels[i + 2];
    const std::uint64_t alpha = pixels[i + 3];
    std::uint8_t grey = 0;
    std::uint8_t new_alpha = 0;
    if (alpha != 0) {
      const std::uint64_t weighted = 13770 * red + 46665 * green + 4845 * blue;
      const std::uint64_t brightness = std::min<std::uint64_t>(weighted / (256 * alpha), 255);
      const std::uint64_t t = std::min<std::uint64_t>(brightness > 48 ? brightness - 48 : 0, 160);
      const std::uint64_t s = t * 255 / 160;
      new_alpha = static_cast<std::uint8_t>(alpha * s / 255);
      grey = static_cast<std::uint8_t>(new_alpha * kGrey / 255);
    }
    pixels[i] = grey;
    pixels[i + 1] = grey;
    pixels[i + 2] = grey;
    pixels[i + 3] = new_alpha;
  }
}

// Pass 2: keep what is connected (8-neighbourhood, through non-transparent pixels) to a pixel
// of alpha >= 48; clear the rest.
void keep_connected(std::span<std::uint8_t> pixels, std::size_t width) {
  const std::size_t count = pixels.size() / 4;
  const std::size_t height = count / width;
  auto alpha = [&](std::size_t index) { return pixels[index * 4 + 3]; };
  std::vector<bool> marked(count, false);
  std::vector<std::size_t> stack;
  for (std::size_t seed = 0; seed < count; ++seed) {
    if (alpha(seed) < kSeedAlpha || marked[seed]) {
      continue;
    }
    marked[seed] = true;
    stack.push_back(seed);
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      const std::size_t x = at % width;
      const std::size_t y = at / width;
      for (std::size_t ny = (y == 0 ? 0 : y - 1); ny <= std::min(y + 1, height - 1); ++ny) {
        for (std::size_t nx = (x == 0 ? 0 : x - 1); nx <= std::min(x + 1, width - 1); ++nx) {
          const std::size_t next = ny * width + nx;
          if (!marked[next] && alpha(next) != 0) {
            marked[next] = true;
            stack.push_back(next);
          }
        }
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!marked[i]) {
      std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, std::uint8_t{0});
    }
  }
}

}  // namespace

void make_monochrome_glyph(std::span<std::uint8_t> pixels, std::uint32_t width) {
  const std::size_t row_bytes = std::size_t{width} * 4;
  if (width == 0 || pixels.size() % row_bytes != 0) {
    return;
  }
  to_grey(pixels);
  if (!pixels.empty()) {
    keep_connected(pixels, width);
  }
}

}  // namespace orlu::native_overlay
