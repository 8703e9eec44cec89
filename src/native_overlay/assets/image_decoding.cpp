#include "native_overlay/assets/image_decoding.h"

namespace orlu::native_overlay {
namespace {

bool side_allowed(std::uint32_t side) {
  return side >= 1 && side <= kMaxImageSide;
}

}  // namespace

Result<platform::BgraImage> decode_image_bytes(platform::ImageDecoder& decoder,
                                               std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxImageBytes) {
    return error("image file is too large");
  }
  Result<platform::ImageSize> size = decoder.read_size(bytes);
  if (!size) {
    return Error{size.error()};
  }
  if (!side_allowed(size->width) || !side_allowed(size->height)) {
    return error("image size is out of range");
  }
  Result<platform::BgraImage> image = decoder.decode(bytes);
  if (!image) {
    return image;
  }
  // The header and the pixels must describe the same frame.
  if (image->width != size->width || image->height != size->height ||
      image->pixels.size() != std::size_t{image->width} * image->height * 4) {
    return error("image size is inconsistent");
  }
  return image;
}

}  // namespace orlu::native_overlay
