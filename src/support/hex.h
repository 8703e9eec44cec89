// Lower-case hexadecimal text of bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orlu {

// Each byte as two lower-case hexadecimal digits, in order.
std::string hex_encode_bytes(std::span<const std::uint8_t> bytes);

}  // namespace orlu
