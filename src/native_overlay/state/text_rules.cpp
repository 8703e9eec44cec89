#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "native_overlay/state/validation.h"
#include "support/utf8.h"

namespace orlu::native_overlay {
namespace {

Error invalid_text(std::string_view label) {
  return error("native overlay " + std::string(label) + " is invalid");
}

}  // namespace

bool has_only_overlay_characters(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto has_zero_byte = [](std::uint64_t word) {
    return ((word - kOnes) & ~word & kHighs) != 0;
  };
  bool ascii = true;
  std::size_t i = 0;
  while (i < text.size()) {
    // Eight bytes at a time while none is below 0x20, 0x7F, or 0xC2 (the lead byte of
    // U+0080..U+00BF, which holds the C1 controls).
    if (text.size() - i >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      const bool below_space = ((word - 0x20 * kOnes) & ~word & kHighs) != 0;
      if (!below_space && !has_zero_byte(word ^ (0x7f * kOnes)) &&
          !has_zero_byte(word ^ (0xc2 * kOnes))) {
        ascii = ascii && (word & kHighs) == 0;
        i += 8;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f)
      return false;
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
      return false;
    ascii = ascii && byte < 0x80;
    ++i;
  }
  // simdjson's validator checks UTF-8 at gigabytes a second, which pays off past its call's
  // cost: notes and names of many non-ASCII letters are most of a large state's bytes.
  constexpr std::size_t kLongText = 64;
  if (ascii)
    return true;
  return text.size() < kLongText ? utf8::is_valid(text)
                                 : simdjson::validate_utf8(text.data(), text.size());
}

bool overlay_text_holds(std::string_view text, std::size_t byte_limit) {
  return !text.empty() && text.size() <= byte_limit && has_only_overlay_characters(text);
}

Status validate_overlay_text(std::string_view text, std::size_t byte_limit,
                             std::string_view label) {
  if (!overlay_text_holds(text, byte_limit))
    return invalid_text(label);
  return {};
}

Status validate_optional_overlay_text(std::string_view text, std::size_t byte_limit,
                                      std::string_view label) {
  if (text.size() > byte_limit || !has_only_overlay_characters(text))
    return invalid_text(label);
  return {};
}

}  // namespace orlu::native_overlay
