#include "local_gsi/gsi_request.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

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

// Every status a request is answered with, and its reason phrase.
struct StatusPhrase {
  int status;
  std::string_view phrase;
};
constexpr std::array<StatusPhrase, 6> kStatusPhrases = {{
    {204, "No Content"},
    {400, "Bad Request"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {413, "Payload Too Large"},
}};
// The answer that stands for a status not in the table.
constexpr std::size_t kBadRequestIndex = 1;
static_assert(kStatusPhrases[kBadRequestIndex].status == 400);

// Whether the request line is written as clients write it, the method and the game-state path
// each followed by one space: then it is known to ask for the path without splitting it into
// words.
bool is_plain_gsi_request_line(std::string_view line) {
  const std::size_t path_at = kGsiMethod.size() + 1;
  const std::size_t path_end = path_at + kGsiPath.size();
  return line.size() > path_end && line.starts_with(kGsiMethod) && line[kGsiMethod.size()] == ' ' &&
         line.substr(path_at, kGsiPath.size()) == kGsiPath && line[path_end] == ' ';
}

// Status of the request line: 0 when it asks for a POST to the game-state path.
int request_line_status(std::string_view request_line) {
  if (is_plain_gsi_request_line(request_line)) {
    return 0;
  }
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

// Whether every byte is ASCII, eight at a time: the header lines of the clients seen so far,
// which then need no decoding to be known as valid UTF-8.
bool is_ascii(std::string_view text) {
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + sizeof bits <= text.size(); i += sizeof bits) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    bits |= word;
  }
  for (; i < text.size(); ++i) {
    bits |= static_cast<unsigned char>(text[i]);
  }
  return (bits & 0x8080808080808080ULL) == 0;
}

bool is_loopback_host(std::string_view host, std::uint16_t port) {
  std::array<char, 8> digits{};
  const std::to_chars_result printed = std::to_chars(digits.begin(), digits.end(), port);
  const std::string_view port_text(digits.data(), printed.ptr);
  return std::ranges::any_of(kLoopbackHosts, [&](std::string_view name) {
    if (!starts_with_ignore_ascii_case(host, name)) {
      return false;
    }
    const std::string_view rest = host.substr(name.size());
    return rest.empty() || (rest.front() == ':' && rest.substr(1) == port_text);
  });
}

// What the header lines after the request line say, read in one pass.
struct HeaderFacts {
  // No Origin line (a web page's request), and every Host line names this machine's loopback
  // address.
  bool local_client = true;
  std::optional<std::uint64_t> content_length;  // from the first line that gives one
};

// Reads each header line after the request line that has a colon: the name is the text before
// the first colon, untrimmed; the value the text after it, trimmed of white space.
HeaderFacts read_header_lines(std::string_view header_section, std::uint16_t port) {
  HeaderFacts facts;
  std::size_t line_start = header_section.find(kLineEnd);
  while (line_start != std::string_view::npos) {
    line_start += kLineEnd.size();
    const std::size_t line_end = header_section.find(kLineEnd, line_start);
    const std::string_view line = header_section.substr(
        line_start,
        line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start);
    line_start = line_end;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      continue;
    }
    const std::string_view name = line.substr(0, colon);
    if (equals_ignore_ascii_case(name, kContentLengthName)) {
      if (!facts.content_length) {
        facts.content_length = parse_unsigned_decimal<std::uint64_t>(trim(line.substr(colon + 1)));
      }
    } else if (equals_ignore_ascii_case(name, kOriginName) ||
               (equals_ignore_ascii_case(name, kHostName) &&
                !is_loopback_host(trim(line.substr(colon + 1)), port))) {
      facts.local_client = false;
    }
  }
  return facts;
}

}  // namespace

std::optional<std::uint64_t> find_content_length(std::string_view header_section) {
  return read_header_lines(header_section, kGsiPort).content_length;
}

bool is_local_client_request(std::string_view header_section, std::uint16_t port) {
  return read_header_lines(header_section, port).local_client;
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
  if (!is_ascii(header_section) && !utf8::is_valid(header_section)) {
    return GsiRequestResult{400, std::nullopt};
  }
  const std::string_view request_line = header_section.substr(0, header_section.find(kLineEnd));
  if (const int status = request_line_status(request_line); status != 0) {
    return GsiRequestResult{status, std::nullopt};
  }
  const HeaderFacts facts = read_header_lines(header_section, port_);
  if (!facts.local_client) {
    return GsiRequestResult{403, std::nullopt};
  }
  const std::optional<std::uint64_t>& content_length = facts.content_length;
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

std::string_view gsi_response_bytes(int status) {
  // Written once, so an answer costs no formatting.
  static const std::array<std::string, kStatusPhrases.size()> answers = [] {
    std::array<std::string, kStatusPhrases.size()> written;
    for (std::size_t i = 0; i < kStatusPhrases.size(); ++i) {
      written[i] = "HTTP/1.1 " + std::to_string(kStatusPhrases[i].status) + " " +
                   std::string(kStatusPhrases[i].phrase) +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    return written;
  }();
  const auto found = std::ranges::find(kStatusPhrases, status, &StatusPhrase::status);
  return answers[found == kStatusPhrases.end()
                     ? kBadRequestIndex
                     : static_cast<std::size_t>(found - kStatusPhrases.begin())];
}

}  // namespace orlu::local_gsi
