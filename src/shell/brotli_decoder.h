// Decompression of one Brotli stream (RFC 7932).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/result.h"

namespace orlu::shell {

// Fails with "corrupt brotli stream" for a malformed or truncated stream, and with
// "brotli stream too large" when the output would pass `max_bytes`.
Result<std::string> brotli_decompress(std::string_view stream, std::size_t max_bytes = 64u << 20);

}  // namespace orlu::shell
