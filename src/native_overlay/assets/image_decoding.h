// Turns picture bytes (an avatar download or an embedded file) into premultiplied BGRA pixels,
// refusing oversized files and frames before the decoder allocates any pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/image_decoder.h"
#include "support/result.h"

namespace orlu::native_overlay {

inline constexpr std::size_t kMaxImageBytes = 524'288;
inline constexpr std::uint32_t kMaxImageSide = 512;

// Fails for more than kMaxImageBytes, undecodable data, or a first frame whose width or height
// is outside 1..kMaxImageSide.
Result<platform::BgraImage> decode_image_bytes(platform::ImageDecoder& decoder,
                                               std::span<const std::uint8_t> bytes);

}  // namespace orlu::native_overlay
