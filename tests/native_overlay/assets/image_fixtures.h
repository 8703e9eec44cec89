// Small encoded pictures made in memory for decoder tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlu::testing {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// A PNG of `width` x `height` filled from `pixels` (row by row, repeated when shorter).
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height,
                                     const std::vector<Rgba>& pixels);
// A grey baseline JPEG.
std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height, std::uint8_t grey);
// A colour progressive JPEG whose scans send every coefficient of every component one bit at
// a time (2,090 legal scans), followed by copies of its last scan up to `up_to_bytes` in all
// (a stream that repeats a refinement is corrupt, but a decoder only notices after reading it).
std::vector<std::uint8_t> encode_many_scan_jpeg(std::uint32_t width, std::uint32_t height,
                                                std::size_t up_to_bytes = 0);
// A colour JPEG with the encoder's usual progressive script (ten scans).
std::vector<std::uint8_t> encode_progressive_jpeg(std::uint32_t width, std::uint32_t height);
// A PNG signature and an IHDR chunk (with its CRC) declaring `width` x `height`, nothing more.
std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height);

}  // namespace orlu::testing
