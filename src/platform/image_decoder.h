// Decoding of picture files (PNG, JPEG) into premultiplied BGRA, in two steps so that a caller
// can refuse an image by its size before any pixel memory is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/result.h"

namespace orlu::platform {

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Premultiplied pixels in memory order blue, green, red, alpha; rows of 4 * width bytes, top first.
struct BgraImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // The size of the first frame, read from the file's header only.
  virtual Result<ImageSize> read_size(std::span<const std::uint8_t> bytes) = 0;
  // The first frame's pixels.
  virtual Result<BgraImage> decode(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace orlu::platform
