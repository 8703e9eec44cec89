/*
 * Turns bytes into hexadecimal text by table lookup, high half first, so 0x0A gives "0a".
 */
#include "support/hex.h"

namespace orlu {

std::string hex_encode_bytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

}  // namespace orlu
