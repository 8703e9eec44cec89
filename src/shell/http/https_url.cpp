/*
 * Turns address text into a normalised host, port and target, and decides which addresses a
 * request may go to. parse_https_url cuts the text at the end of the authority, and read_host,
 * read_port and read_target each normalise or refuse their own part. The scope check therefore
 * compares parsed fields and not raw text. resolve_location only joins text: its result has not
 * been through the parser, so it has to pass one of the checks before it is used.
 */
#include "shell/http/https_url.h"

#include <charconv>

#include "support/unicode_text.h"

namespace orlu::shell::http {

namespace {

constexpr std::string_view kScheme = "https://";

bool is_host_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool is_ipv6_char(char c) {
  return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

// Lower-cases first, so the character tests need only a-z and the scope comparison can use plain
// equality. A bracketed literal keeps its brackets, because text() writes the host back unchanged.
Result<std::string> read_host(std::string_view text) {
  std::string host;
  host.reserve(text.size());
  for (const char c : text) {
    host.push_back(to_ascii_lower(c));
  }
  if (host.empty()) {
    return error("the address has no host");
  }
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') {
      return error("the address has a malformed host");
    }
    for (std::size_t i = 1; i + 1 < host.size(); ++i) {
      if (!is_ipv6_char(host[i])) {
        return error("the address has a malformed host");
      }
    }
    return host;
  }
  for (const char c : host) {
    if (!is_host_name_char(c)) {
      return error("the address has a malformed host");
    }
  }
  return host;
}

Result<std::uint16_t> read_port(std::string_view text) {
  // Reached without a colon and also for "host:" with nothing after it; both mean 443.
  if (text.empty()) {
    return std::uint16_t{443};
  }
  unsigned value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the end has to be compared as
  // well: "80a" is refused, and so are "+80", 0 and 65536.
  if (code != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535) {
    return error("the address has a malformed port");
  }
  return static_cast<std::uint16_t>(value);
}

Result<std::string> read_target(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string target;
  // A bare query still needs a path: "?q=1" becomes "/?q=1", and an empty text becomes "/".
  if (text.empty() || text.front() != '/') {
    target.push_back('/');
  }
  for (const char c : text) {
    // Where char is signed, byte 0xC3 would be negative without this cast and be refused as a
    // control character. With it, the bytes C3 A9 become "%C3%A9". A '%' is copied as it stands,
    // so existing escapes are not encoded twice.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '#') {
      break;
    }
    if (byte < 0x20 || byte == 0x7f || c == ' ' || c == '\\') {
      return error("the address holds a blank, a control character or a backslash");
    }
    if (byte > 0x7f) {
      target.push_back('%');
      target.push_back(kHex[byte >> 4]);
      target.push_back(kHex[byte & 0x0f]);
    } else {
      target.push_back(c);
    }
  }
  return target;
}

}  // namespace

std::string HttpsUrl::text() const {
  std::string out(kScheme);
  out += host;
  if (port != 443) {
    out += ':';
    out += std::to_string(port);
  }
  out += target;
  return out;
}

Result<HttpsUrl> parse_https_url(std::string_view text) {
  if (text.size() < kScheme.size() ||
      !equals_ignore_ascii_case(text.substr(0, kScheme.size()), kScheme)) {
    return error("the address is not an https address");
  }
  const std::string_view rest = text.substr(kScheme.size());
  // Cutting here keeps an '@' or ':' in the path or query out of the tests for user info and port.
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  if (authority.find('@') != std::string_view::npos) {
    return error("the address carries user info");
  }
  // The port separator is the last ':' outside a bracketed IPv6 literal.
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  // In "[::1]" the last colon (2) lies before the bracket (4), so there is no port; in
  // "[::1]:8443" colon 5 lies after it.
  const bool has_port =
      colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  auto host = read_host(has_port ? authority.substr(0, colon) : authority);
  if (!host) {
    return Error{host.error()};
  }
  auto port = read_port(has_port ? authority.substr(colon + 1) : std::string_view{});
  if (!port) {
    return Error{port.error()};
  }
  auto target = read_target(authority_end == std::string_view::npos ? std::string_view{}
                                                                    : rest.substr(authority_end));
  if (!target) {
    return Error{target.error()};
  }
  return HttpsUrl{std::move(*host), *port, std::move(*target)};
}

Result<UrlScope> scope_of_origin(std::string_view origin) {
  auto url = parse_https_url(origin);
  if (!url) {
    return Error{"invalid service address: " + url.error()};
  }
  return UrlScope{url->host, url->port};
}

std::string scope_refusal(std::string_view url) {
  return "url not allowed on the configured scope: " + std::string(url);
}

Result<HttpsUrl> check_url_in_scope(const UrlScope& scope, std::string_view url) {
  auto parsed = parse_https_url(url);
  // A malformed address and one outside the scope get the same refusal; the parser's reason is
  // dropped.
  if (!parsed || parsed->host != scope.host || parsed->port != scope.port) {
    return error(scope_refusal(url));
  }
  return parsed;
}

Result<HttpsUrl> check_any_https_url(std::string_view url) {
  auto parsed = parse_https_url(url);
  if (!parsed) {
    return error("url not allowed: " + std::string(url) + " (" + parsed.error() + ")");
  }
  return parsed;
}

std::string resolve_location(const HttpsUrl& base, std::string_view location) {
  const std::string_view value = trim(location);
  const std::size_t scheme_end = value.find(':');
  const std::size_t first_delimiter = value.find_first_of("/?#");
  // A colon names a scheme only before the first delimiter: "next?t=1:2" is relative, since its
  // '?' comes first.
  if (scheme_end != std::string_view::npos && scheme_end > 0 &&
      (first_delimiter == std::string_view::npos || scheme_end < first_delimiter)) {
    return std::string(value);
  }
  if (value.substr(0, 2) == "//") {
    return "https:" + std::string(value);
  }
  const HttpsUrl origin{base.host, base.port, ""};
  // The query is cut off first, so that a '/' inside it cannot be taken for the last slash of the
  // path.
  const std::string path = base.target.substr(0, base.target.find('?'));
  if (value.empty() || value.front() == '#') {
    return base.text();
  }
  if (value.front() == '/') {
    return origin.text() + std::string(value);
  }
  if (value.front() == '?') {
    return origin.text() + path + std::string(value);
  }
  // Replaces what follows the last slash: "next" against "/a/b?q=1" gives "/a/next".
  return origin.text() + path.substr(0, path.rfind('/') + 1) + std::string(value);
}

}  // namespace orlu::shell::http
