#include "local_gsi/gsi_request.h"

#include "local_gsi/json_check.h"

#include <array>

#include "support/decimal.h"
#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu::local_gsi {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kContentLengthName = "content-length";

std::string_view reason_phrase(int status) {
  switch (status) {
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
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

}  // namespace

std::optional<std::uint64_t> find_content_length(std::string_view header_section) {
  std::size_t line_start = header_section.find(kLineEnd);
  while (line_start != std::string_view::npos) {
    line_start += kLineEnd.size();
    const std::size_t line_end = header_section.find(kLineEnd, line_start);
    const std::string_view line = header_section.substr(
        line_start,
        line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start);
    line_start = line_end;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon != kContentLengthName.size() ||
        !equals_ignore_ascii_case(line.substr(0, colon), kContentLengthName)) {
      continue;
    }
    if (const auto length = parse_unsigned_decimal<std::uint64_t>(trim(line.substr(colon + 1)))) {
      return length;
    }
  }
  return std::nullopt;
}

bool is_gsi_body(std::string_view body) {
  // A byte-order mark is no JSON white space, so the check refuses it like any other stray byte.
  return is_json_object_text(body, kGsiMaxJsonDepth);
}

GsiRequestResult read_gsi_request(ChunkSource& source) {
  std::string buffer;
  buffer.reserve(kGsiInitialBufferCapacity);
  std::array<char, kGsiReadChunk> chunk{};

  // Header phase: the terminator search resumes where the previous one stopped.
  std::size_t header_length = 0;
  std::size_t search_from = 0;
  for (;;) {
    if (buffer.size() > kGsiHeaderLimit) {
      return {413, std::nullopt};
    }
    const Result<std::size_t> got = source.read(chunk);
    if (!got || *got == 0) {
      return {400, std::nullopt};
    }
    buffer.append(chunk.data(), *got);
    if (buffer.size() < kHeaderEnd.size()) {
      continue;
    }
    const std::size_t end = buffer.find(kHeaderEnd, search_from);
    if (end != std::string::npos) {
      header_length = end + kHeaderEnd.size();
      break;
    }
    search_from = buffer.size() - (kHeaderEnd.size() - 1);
  }

  const std::string_view header_section(buffer.data(), header_length);
  if (!utf8::is_valid(header_section)) {
    return {400, std::nullopt};
  }
  const std::string_view request_line = header_section.substr(0, header_section.find(kLineEnd));
  if (const int status = request_line_status(request_line); status != 0) {
    return {status, std::nullopt};
  }
  const auto content_length = find_content_length(header_section);
  if (!content_length) {
    return {400, std::nullopt};
  }
  if (*content_length > kGsiBodyLimit) {
    return {413, std::nullopt};
  }

  // Body phase: read exactly up to the request's end; bytes beyond it are ignored.
  const std::size_t request_end = header_length + static_cast<std::size_t>(*content_length);
  while (buffer.size() < request_end) {
    const std::size_t missing = request_end - buffer.size();
    const Result<std::size_t> got =
        source.read(std::span<char>(chunk.data(), missing < chunk.size() ? missing : chunk.size()));
    if (!got || *got == 0) {
      return {400, std::nullopt};
    }
    buffer.append(chunk.data(), *got);
  }
  if (!is_gsi_body(std::string_view(buffer).substr(header_length,
                                                   static_cast<std::size_t>(*content_length)))) {
    return {400, std::nullopt};
  }
  buffer.erase(0, header_length);
  buffer.resize(static_cast<std::size_t>(*content_length));
  return {204, std::move(buffer)};
}

std::string gsi_response_bytes(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace orlu::local_gsi
