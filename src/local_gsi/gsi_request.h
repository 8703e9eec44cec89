// One game-state request read from its bytes as they arrive: the request line, the Host and
// Origin headers, the Content-Length, the body as a JSON object, and the status that answers
// it. Pure over the bytes it is given, so every rule is tested without a socket or a clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "local_gsi/json_check.h"
#include "support/result.h"

namespace orlu::local_gsi {

inline constexpr std::uint16_t kGsiPort = 7800;
inline constexpr std::string_view kGsiMethod = "POST";
inline constexpr std::string_view kGsiPath = "/gsi/";
// Bytes held without the blank line before the request is refused; one more read byte may
// still complete the blank line, so a header section may be one byte longer than this.
inline constexpr std::size_t kGsiHeaderLimit = 16384;
inline constexpr std::uint64_t kGsiBodyLimit = 262144;
inline constexpr std::size_t kGsiReadChunk = 4096;
inline constexpr std::size_t kGsiInitialBufferCapacity = 8192;
inline constexpr int kGsiMaxJsonDepth = 127;

// The posted object's text inside the request's own buffer, so that it is never copied.
class PostedJson {
 public:
  PostedJson(std::string buffer, std::size_t offset, std::size_t length)
      : buffer_(std::move(buffer)), offset_(offset), length_(length) {}
  std::string_view text() const { return std::string_view(buffer_).substr(offset_, length_); }
  // The buffer, for another request to be read into.
  std::string take_buffer() && { return std::move(buffer_); }

 private:
  std::string buffer_;
  std::size_t offset_;
  std::size_t length_;
};

struct GsiRequestResult {
  int status = 400;
  std::optional<PostedJson> payload;  // the posted object, only with status 204
};

// Reads one request as its bytes come. The owner reads into `read_space()` and hands the count
// to `commit()` until it gives the result; a failed read or a time-out is answered 400 by the
// owner. `check` must outlive the reader.
class GsiRequestReader {
 public:
  // `port` is the one a Host header may name. The bytes are read into `buffer`, whose memory is
  // reused as it is (its contents are overwritten).
  GsiRequestReader(JsonObjectCheck& check, std::uint16_t port, std::string buffer = {});

  // Room for the next read: in the header section one chunk, or all the room the buffer already
  // has; in the body all that is still missing.
  std::span<char> read_space();
  // Takes `count` bytes just read into read_space(); 0 means the peer closed. Gives the result
  // once the request is decided (and nothing more is to be read).
  std::optional<GsiRequestResult> commit(std::size_t count);

 private:
  std::optional<GsiRequestResult> after_header_bytes();
  std::optional<GsiRequestResult> after_body_bytes();

  JsonObjectCheck* check_;
  std::uint16_t port_;
  std::string buffer_;  // its first `filled_` bytes are the request's
  std::size_t filled_ = 0;
  std::size_t search_from_ = 0;  // where the blank-line search resumes
  std::size_t header_length_ = 0;
  std::size_t request_end_ = 0;  // set once the header section is read
};

// Where a request's bytes come from, for reading one to its end in one go.
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  // Reads at most `into.size()` bytes; 0 means the peer closed; an error is a failed or timed-out
  // read.
  virtual Result<std::size_t> read(std::span<char> into) = 0;
};

// Reads one request from `source` to its end, into `buffer` as GsiRequestReader does, and
// decides its status.
GsiRequestResult read_gsi_request(ChunkSource& source, JsonObjectCheck& check,
                                  std::uint16_t port = kGsiPort, std::string buffer = {});
GsiRequestResult read_gsi_request(ChunkSource& source, std::uint16_t port = kGsiPort);

// The Content-Length given by the header lines after the request line, if any line gives one.
std::optional<std::uint64_t> find_content_length(std::string_view header_section);

// Whether the header lines let the request through: no Origin header (a web page's request),
// and every Host header names this machine's loopback address ("127.0.0.1" or "localhost",
// with no port or with `port`).
bool is_local_client_request(std::string_view header_section, std::uint16_t port);

// The whole answer: status line, "Content-Length: 0", "Connection: close", no body. A status
// no request is answered with gives the 400 answer.
std::string_view gsi_response_bytes(int status);

}  // namespace orlu::local_gsi
