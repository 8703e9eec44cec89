// Small encoded pictures made in memory for decoder tests.
#pragma once

#include <cstdint>
#include <vector>

namespace orlu::testing {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// A PNG of `width` x `height` filled from `pixels` (row by row, repeated when shorter).
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height,
                                     const std::vector<Rgba>& pixels);
// A grey baseline JPEG.
std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height, std::uint8_t grey);
// A PNG signature and an IHDR chunk (with its CRC) declaring `width` x `height`, nothing more.
std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height);

}  // namespace orlu::testing
