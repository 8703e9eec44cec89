// UTF-8 validation, decoding and counting.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlu::utf8 {

// One decoded scalar value and the number of bytes it took; empty for an invalid sequence.
struct Decoded {
  char32_t scalar;
  std::size_t length;
};

// Decodes the scalar value at the start of `bytes` (which must not be empty).
std::optional<Decoded> decode_first(std::string_view bytes);

// Decodes the scalar value that ends at the end of `text`, which must be valid UTF-8 and non-empty.
Decoded decode_last(std::string_view text);

bool is_valid(std::string_view bytes);

// Decodes `bytes`, replacing each maximal invalid subsequence by U+FFFD.
std::string decode_lossy(std::string_view bytes);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t count_scalars(std::string_view text);

// Appends the UTF-8 encoding of a scalar value.
void append(std::string& out, char32_t scalar);

}  // namespace orlu::utf8
