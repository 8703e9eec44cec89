/*
 * Decodes, checks and encodes UTF-8 around one step: probe() examines the sequence at the start of
 * a view and reports whether it is valid and how many bytes to step over. The decoding and
 * validating functions build on that result, while count_scalars looks only at byte patterns and
 * so relies on valid input. append goes the other way, from scalar to bytes. Nothing is kept
 * between calls.
 */
#include "support/utf8.h"

namespace orlu::utf8 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

unsigned char byte_at(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

// Length of the longest valid prefix of a sequence starting with `lead`, per the
// "maximal subpart" rule used for U+FFFD substitution: returns the sequence length when
// it is complete and valid, otherwise how many bytes form the invalid subpart (at least 1).
struct Probe {
  bool valid;
  std::size_t length;
  char32_t scalar;
};

// Reads bytes[0] unchecked, so callers must pass a non-empty view. Example: E2 82 AC starts with
// scalar 2, becomes 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
Probe probe(std::string_view bytes) {
  const unsigned char lead = byte_at(bytes, 0);
  if (lead < 0x80U) {
    return {true, 1, lead};
  }
  std::size_t need = 0;
  char32_t scalar = 0;
  // Range for the second byte. The special leads narrow it: E0 and F0 to refuse overlong forms, ED
  // to refuse surrogates, F4 to stay at or below U+10FFFF.
  unsigned char low = 0x80U;
  unsigned char high = 0xBFU;
  if (lead >= 0xC2U && lead <= 0xDFU) {
    need = 1;
    scalar = lead & 0x1FU;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    need = 2;
    scalar = lead & 0x0FU;
    if (lead == 0xE0U)
      low = 0xA0U;
    if (lead == 0xEDU)
      high = 0x9FU;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    need = 3;
    scalar = lead & 0x07U;
    if (lead == 0xF0U)
      low = 0x90U;
    if (lead == 0xF4U)
      high = 0x8FU;
  } else {
    // Lands here for a stray continuation byte, for C0 and C1 (overlong) and for F5 and above.
    return {false, 1, 0};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= bytes.size()) {
      return {false, i, 0};
    }
    const unsigned char next = byte_at(bytes, i);
    const unsigned char lo = i == 1 ? low : 0x80U;
    const unsigned char hi = i == 1 ? high : 0xBFU;
    // The offending byte is not counted, so in E2 82 41 the length is 2 and 41 is read next as its
    // own character.
    if (next < lo || next > hi) {
      return {false, i, 0};
    }
    scalar = (scalar << 6) | (next & 0x3FU);
  }
  return {true, need + 1, scalar};
}

}  // namespace

std::optional<Decoded> decode_first(std::string_view bytes) {
  const Probe result = probe(bytes);
  if (!result.valid) {
    return std::nullopt;
  }
  return Decoded{result.scalar, result.length};
}

Decoded decode_last(std::string_view text) {
  // Needs the non-empty text the header asks for, since size() - 1 would wrap around at zero.
  std::size_t start = text.size() - 1;
  while (start > 0 && is_continuation(byte_at(text, start))) {
    --start;
  }
  const Probe result = probe(text.substr(start));
  return {result.scalar, result.length};
}

bool is_valid(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (byte_at(bytes, pos) < 0x80U) {
      ++pos;
      continue;
    }
    const Probe result = probe(bytes.substr(pos));
    if (!result.valid) {
      return false;
    }
    pos += result.length;
  }
  return true;
}

std::string decode_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Probe result = probe(bytes.substr(pos));
    if (result.valid) {
      out.append(bytes.substr(pos, result.length));
    } else {
      append(out, kReplacement);
    }
    // The length is at least 1 even for invalid input, so the loop always advances.
    pos += result.length;
  }
  return out;
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if (!is_continuation(static_cast<unsigned char>(c))) {
      ++count;
    }
  }
  return count;
}

void append(std::string& out, char32_t scalar) {
  auto push = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (scalar < 0x80) {
    push(scalar);
  } else if (scalar < 0x800) {
    push(0xC0 | (scalar >> 6));
    push(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    push(0xE0 | (scalar >> 12));
    push(0x80 | ((scalar >> 6) & 0x3F));
    push(0x80 | (scalar & 0x3F));
  } else {
    push(0xF0 | (scalar >> 18));
    push(0x80 | ((scalar >> 12) & 0x3F));
    push(0x80 | ((scalar >> 6) & 0x3F));
    push(0x80 | (scalar & 0x3F));
  }
}

}  // namespace orlu::utf8
