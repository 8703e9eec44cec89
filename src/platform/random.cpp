/*
 * Fills 16 bytes from the source for the UUID; a failed fill returns its error instead.
 */
#include "platform/random.h"

namespace orlu::platform {

Result<Uuid> random_uuid_v4(RandomSource& source) {
  std::array<std::uint8_t, 16> bytes{};
  if (Status filled = source.fill(bytes); !filled) {
    return Error{filled.error()};
  }
  return make_uuid_v4(bytes);
}

}  // namespace orlu::platform
