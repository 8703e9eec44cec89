/*
 * Splits an absolute address into scheme, host, port and target, refusing it at the first part
 * that does not fit. parse_web_url finds the boundaries and passes each piece to read_host,
 * read_port and read_target, whose errors it hands on unchanged. The WebUrl methods rebuild text
 * from those stored parts, so the result is a normalized form and may differ from the input.
 */
#include "support/web_url.h"

#include <charconv>

#include "support/unicode_text.h"

namespace orlu {

namespace {

bool is_host_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

bool is_ipv6_char(char c) {
  return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

Result<std::string> read_host(std::string_view text) {
  std::string host = to_ascii_lower(text);
  if (host.empty()) {
    return error("the address has no host");
  }
  if (host.front() == '[') {
    // The minimum of 3 refuses "[]", which has nothing between its brackets.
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

Result<std::uint16_t> read_port(std::string_view text, std::uint16_t default_value) {
  // Covers both "host" and "host:", as the caller passes an empty view for either.
  if (text.empty()) {
    return default_value;
  }
  unsigned value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing end refuses trailing text such as "80a", and code catches numbers too large for
  // unsigned; 65536 parses but fails the range check.
  if (code != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535) {
    return error("the address has a malformed port");
  }
  return static_cast<std::uint16_t>(value);
}

Result<std::string> read_target(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string target;
  // Keeps the target starting with "/": an empty text gives "/" and "?q=1" gives "/?q=1".
  if (text.empty() || text.front() != '/') {
    target.push_back('/');
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '#') {
      break;
    }
    if (byte < 0x20 || byte == 0x7f || c == ' ' || c == '\\') {
      return error("the address holds a blank, a control character or a backslash");
    }
    // Works byte by byte, so the two bytes C3 A9 become "%C3%A9". An existing '%' is copied as it
    // is.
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

std::uint16_t default_port(std::string_view scheme) {
  // Compares exact bytes, so the scheme must already be lower case, as parse_web_url makes it.
  return scheme == "https" ? 443 : 80;
}

std::string WebUrl::path() const {
  // Without a query, find gives npos and substr returns the whole target.
  return target.substr(0, target.find('?'));
}

std::string WebUrl::origin() const {
  std::string out = scheme + "://" + host;
  if (port != default_port(scheme)) {
    out += ':';
    out += std::to_string(port);
  }
  return out;
}

std::string WebUrl::text() const {
  return origin() + target;
}

Result<WebUrl> parse_web_url(std::string_view text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) {
    return error("the address is not an http or https address");
  }
  std::string scheme = to_ascii_lower(text.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") {
    return error("the address is not an http or https address");
  }
  const std::string_view rest = text.substr(scheme_end + 3);
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  // Only the authority is searched, so an '@' in the path or query is allowed.
  if (authority.find('@') != std::string_view::npos) {
    return error("the address carries user info");
  }
  // The port separator is the last ':' outside a bracketed IPv6 literal.
  const std::size_t bracket = authority.rfind(']');
  // In "[::1]:8080" the last ':' is at 5, after the ']' at 4, so a port follows. In "[::1]" it is
  // at 2, inside the brackets, so there is none.
  const std::size_t colon = authority.rfind(':');
  const bool has_port =
      colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  auto host = read_host(has_port ? authority.substr(0, colon) : authority);
  if (!host) {
    return Error{host.error()};
  }
  auto port =
      read_port(has_port ? authority.substr(colon + 1) : std::string_view{}, default_port(scheme));
  if (!port) {
    return Error{port.error()};
  }
  auto target = read_target(authority_end == std::string_view::npos ? std::string_view{}
                                                                    : rest.substr(authority_end));
  if (!target) {
    return Error{target.error()};
  }
  return WebUrl{std::move(scheme), std::move(*host), *port, std::move(*target)};
}

Result<WebUrl> parse_https_url(std::string_view text) {
  auto url = parse_web_url(text);
  // A failed parse skips this check and returns its own error below.
  if (url && url->scheme != "https") {
    return error("the address is not an https address");
  }
  return url;
}

}  // namespace orlu
