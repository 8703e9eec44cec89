/*
 * Unpacks a Brotli stream held wholly in memory, one fixed-size chunk at a time, and stops once
 * the output would pass the caller's limit.
 */
#include "shell/brotli_decoder.h"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace orlu::shell {

Result<std::string> brotli_decompress(std::string_view stream, std::size_t max_bytes) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) {
    return error("brotli decoder unavailable");
  }
  std::string out;
  std::size_t available_in = stream.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(stream.data());
  while (true) {
    std::uint8_t chunk[16384];
    std::size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    const std::size_t produced = sizeof chunk - available_out;
    // Checked before appending, so `out` never grows past the limit; an output of exactly
    // max_bytes is accepted.
    if (out.size() + produced > max_bytes) {
      return error("brotli stream too large");
    }
    out.append(reinterpret_cast<const char*>(chunk), produced);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is not one stream.
      if (available_in != 0) {
        return error("corrupt brotli stream");
      }
      return out;
    }
    // Only a full chunk justifies another turn. All input was supplied at the start, so a request
    // for more means the stream is truncated, and it is reported like a decoding error.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      return error("corrupt brotli stream");
    }
  }
}

}  // namespace orlu::shell
