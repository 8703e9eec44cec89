// Random bytes from the operating system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/result.h"
#include "support/uuid.h"

namespace orlu::platform {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual Status fill(std::span<std::uint8_t> out) = 0;
};

RandomSource& real_random();

// A fresh version 4 UUID from `source`.
Result<Uuid> random_uuid_v4(RandomSource& source);

}  // namespace orlu::platform
