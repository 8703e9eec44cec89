// The image decoder over libpng and libjpeg-turbo: PNG (the first frame of an animated one) and
// JPEG. Other formats fail with "unsupported image format". Safe to use from any thread.
#pragma once

#include "platform/image_decoder.h"

namespace orlu::platform {

ImageDecoder& system_image_decoder();

}  // namespace orlu::platform
