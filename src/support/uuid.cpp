/*
 * Converts UUIDs between text and 16 bytes. parse_uuid strips a wrapper and picks the layout by
 * length, then parse_digits fills the bytes; format_uuid writes them back with hyphens before
 * bytes 4, 6, 8 and 10.
 */
#include "support/uuid.h"

namespace orlu {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Callers pass exactly 36 characters with hyphens or 32 without, so 32 digits are read and digit /
// 2 stays within 0 to 15.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
  Uuid uuid{};
  std::size_t digit = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (text[i] != '-')
        return std::nullopt;
      continue;
    }
    const int value = hex_value(text[i]);
    if (value < 0)
      return std::nullopt;
    auto& byte = uuid[digit / 2];
    // The even digit sets the high half and clears the low one: "a7" gives 160, then 160 | 7 =
    // 167.
    byte = static_cast<std::uint8_t>(digit % 2 == 0 ? value << 4 : byte | value);
    ++digit;
  }
  return uuid;
}

}  // namespace

std::optional<Uuid> parse_uuid(std::string_view text) {
  constexpr std::string_view kUrn = "urn:uuid:";
  // 45 is the 9-character prefix plus 36; the prefix must be lower case.
  if (text.size() == 45 && text.substr(0, kUrn.size()) == kUrn) {
    text.remove_prefix(kUrn.size());
  } else if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    text = text.substr(1, 36);
  }
  if (text.size() == 36)
    return parse_digits(text, true);
  if (text.size() == 32)
    return parse_digits(text, false);
  return std::nullopt;
}

std::string format_uuid(const Uuid& uuid) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      out.push_back('-');
    out.push_back(kDigits[uuid[i] >> 4]);
    out.push_back(kDigits[uuid[i] & 0x0F]);
  }
  return out;
}

int uuid_version(const Uuid& uuid) {
  return uuid[6] >> 4;
}

Uuid make_uuid_v4(std::array<std::uint8_t, 16> bytes) {
  // Keeps the random low bits: 07 becomes 47 here, and 09 becomes 89 below.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return bytes;
}

}  // namespace orlu
