// One game-state request read from a stream of chunks: the request line, the Content-Length,
// the body as a JSON object, and the status that answers it. Pure over the chunk source, so
// every rule is tested without a socket or a clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace orlu::local_gsi {

inline constexpr std::string_view kGsiMethod = "POST";
inline constexpr std::string_view kGsiPath = "/gsi/";
inline constexpr std::size_t kGsiHeaderLimit = 16384;
inline constexpr std::uint64_t kGsiBodyLimit = 262144;
inline constexpr std::size_t kGsiReadChunk = 4096;
inline constexpr std::size_t kGsiInitialBufferCapacity = 8192;
inline constexpr int kGsiMaxJsonDepth = 127;

// Where the request's bytes come from.
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  // Reads at most `into.size()` bytes; 0 means the peer closed; an error is a failed or timed-out
  // read.
  virtual Result<std::size_t> read(std::span<char> into) = 0;
};

struct GsiRequestResult {
  int status = 400;
  std::optional<std::string> payload;  // the posted object's JSON text, only with status 204
};

// Reads one request to its end and decides its status.
GsiRequestResult read_gsi_request(ChunkSource& source);

// The Content-Length given by the header lines after the request line, if any line gives one.
std::optional<std::uint64_t> find_content_length(std::string_view header_section);

// Whether the body is one JSON object: surrounding JSON white space allowed, nothing else, no
// byte-order mark, at most 127 levels of arrays and objects.
bool is_gsi_body(std::string_view body);

// The whole answer: status line, "Content-Length: 0", "Connection: close", no body.
std::string gsi_response_bytes(int status);

}  // namespace orlu::local_gsi
