// libFuzzer target: any bytes as a downloaded avatar. The size checks and the PNG/JPEG decoder
// must refuse or decode every input, never crash, and a decoded image must have the size its
// header promised.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "native_overlay/assets/image_decoding.h"
#include "native_overlay/assets/monochrome_glyph.h"
#include "platform/image/system_image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto image = orlu::native_overlay::decode_image_bytes(orlu::platform::system_image_decoder(),
                                                        std::span(data, size));
  if (image) {
    if (image->width == 0 || image->width > orlu::native_overlay::kMaxImageSide ||
        image->pixels.size() != std::size_t{image->width} * image->height * 4) {
      std::abort();
    }
    orlu::native_overlay::make_monochrome_glyph(image->pixels, image->width);
  }
  return 0;
}
