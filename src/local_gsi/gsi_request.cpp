#include "local_gsi/gsi_request.h"

#include <algorithm>
#include <array>

#include "support/decimal.h"
#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu::local_gsi {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kContentLengthName = "content-length";
constexpr std::string_view kHostName = "host";
constexpr std::string_view kOriginName = "origin";
constexpr std::array<std::string_view, 2> kLoopbackHosts = {"127.0.0.1", "localhost"};
// The longest header section: the limit held, plus the read byte that completes the blank line.
constexpr std::size_t kLongestHeaderSection = kGsiHeaderLimit + 1;

std::string_view reason_phrase(int status) {
  switch (status) {
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    default:
      return "Bad Request";
  }
}

// Status of the request line: 0 when it asks for a POST to the game-state path.
int request_line_status(std::string_view request_line) {
  WhitespaceWords words(request_line);
  const auto method = next_whitespace_word(words);
  if (!method || *method != kGsiMethod) {
    return 405;
  }
  const auto target = next_whitespace_word(words);
  if (!target || *target != kGsiPath) {
    return 404;
  }
  return 0;
}

// Calls `visit(name, value)` for each header line after the request line that has a colon: the
// name is the text before the first colon, untrimmed; the value the text after it, trimmed of
// white space. Stops at the first line for which `visit` answers true, and tells whether one did.
template <typename Visit>
bool find_header_line(std::string_view header_section, Visit visit) {
  std::size_t line_start = header_section.find(kLineEnd);
  while (line_start != std::string_view::npos) {
    line_start += kLineEnd.size();
    const std::size_t line_end = header_section.find(kLineEnd, line_start);
    const std::string_view line = header_section.substr(
        line_start,
        line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start);
    line_start = line_end;
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        visit(line.substr(0, colon), trim(line.substr(colon + 1)))) {
      return true;
    }
  }
  return false;
}

bool is_loopback_host(std::string_view host, std::uint16_t port) {
  const std::string with_port = ":" + std::to_string(port);
  return std::ranges::any_of(kLoopbackHosts, [&](std::string_view name) {
    return starts_with_ignore_ascii_case(host, name) &&
           (host.size() == name.size() || host.substr(name.size()) == with_port);
  });
}

}  // namespace

std::optional<std::uint64_t> find_content_length(std::string_view header_section) {
  std::optional<std::uint64_t> length;
  find_header_line(header_section, [&](std::string_view name, std::string_view value) {
    if (name.size() == kContentLengthName.size() &&
        equals_ignore_ascii_case(name, kContentLengthName)) {
      length = parse_unsigned_decimal<std::uint64_t>(value);
    }
    return length.has_value();
  });
  return length;
}

bool is_local_client_request(std::string_view header_section, std::uint16_t port) {
  const bool refused =
      find_header_line(header_section, [port](std::string_view name, std::string_view value) {
        return equals_ignore_ascii_case(name, kOriginName) ||
               (equals_ignore_ascii_case(name, kHostName) && !is_loopback_host(value, port));
      });
  return !refused;
}

GsiRequestReader::GsiRequestReader(JsonObjectCheck& check, std::uint16_t port, std::string buffer)
    : check_(&check), port_(port), buffer_(std::move(buffer)) {
  buffer_.reserve(kGsiInitialBufferCapacity);
}

std::span<char> GsiRequestReader::read_space() {
  // Once the request's length is known the whole rest of it is offered at once (at most the
  // body limit, which bounds that length), so a large post takes a few reads, not one a chunk.
  // Before that, a chunk or all the room a reused buffer already has, so that a post that has
  // arrived whole is read in one go.
  const std::size_t room = request_end_ == 0 ? std::max(kGsiReadChunk, buffer_.size() - filled_)
                                             : request_end_ - filled_;
  if (buffer_.size() < filled_ + room) {
    buffer_.resize(filled_ + room);
  }
  return std::span<char>(buffer_.data() + filled_, room);
}

std::optional<GsiRequestResult> GsiRequestReader::commit(std::size_t count) {
  if (count == 0) {
    return GsiRequestResult{400, std::nullopt};
  }
  filled_ += count;
  return request_end_ == 0 ? after_header_bytes() : after_body_bytes();
}

std::optional<GsiRequestResult> GsiRequestReader::after_header_bytes() {
  // The blank line counts only when it ends within the longest header section, so the limit
  // holds however the bytes were cut into reads.
  const std::string_view held(buffer_.data(), std::min(filled_, kLongestHeaderSection));
  const std::size_t end = held.find(kHeaderEnd, search_from_);
  if (end == std::string_view::npos) {
    if (filled_ > kGsiHeaderLimit) {
      return GsiRequestResult{413, std::nullopt};
    }
    search_from_ = held.size() < kHeaderEnd.size() ? 0 : held.size() - (kHeaderEnd.size() - 1);
    return std::nullopt;
  }
  header_length_ = end + kHeaderEnd.size();

  const std::string_view header_section(buffer_.data(), header_length_);
  if (!utf8::is_valid(header_section)) {
    return GsiRequestResult{400, std::nullopt};
  }
  const std::string_view request_line = header_section.substr(0, header_section.find(kLineEnd));
  if (const int status = request_line_status(request_line); status != 0) {
    return GsiRequestResult{status, std::nullopt};
  }
  if (!is_local_client_request(header_section, port_)) {
    return GsiRequestResult{403, std::nullopt};
  }
  const auto content_length = find_content_length(header_section);
  if (!content_length) {
    return GsiRequestResult{400, std::nullopt};
  }
  if (*content_length > kGsiBodyLimit) {
    return GsiRequestResult{413, std::nullopt};
  }
  request_end_ = header_length_ + static_cast<std::size_t>(*content_length);
  // The whole request and the check's padding in one allocation, so the body is never moved.
  buffer_.reserve(std::max(filled_, request_end_) + kJsonCheckPadding);
  return after_body_bytes();
}

std::optional<GsiRequestResult> GsiRequestReader::after_body_bytes() {
  if (filled_ < request_end_) {
    return std::nullopt;
  }
  // Bytes beyond the request's end that came with the header section are ignored.
  const std::size_t length = request_end_ - header_length_;
  if (buffer_.size() < request_end_ + kJsonCheckPadding) {
    buffer_.resize(request_end_ + kJsonCheckPadding);
  }
  if (!check_->accepts_padded(std::string_view(buffer_).substr(header_length_, length))) {
    return GsiRequestResult{400, std::nullopt};
  }
  return GsiRequestResult{204, PostedJson(std::move(buffer_), header_length_, length)};
}

GsiRequestResult read_gsi_request(ChunkSource& source, JsonObjectCheck& check, std::uint16_t port,
                                  std::string buffer) {
  GsiRequestReader reader(check, port, std::move(buffer));
  for (;;) {
    const Result<std::size_t> got = source.read(reader.read_space());
    if (!got) {
      return GsiRequestResult{400, std::nullopt};
    }
    if (std::optional<GsiRequestResult> result = reader.commit(*got)) {
      return std::move(*result);
    }
  }
}

GsiRequestResult read_gsi_request(ChunkSource& source, std::uint16_t port) {
  JsonObjectCheck check(kGsiInitialBufferCapacity, kGsiMaxJsonDepth);
  return read_gsi_request(source, check, port);
}

std::string gsi_response_bytes(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace orlu::local_gsi
