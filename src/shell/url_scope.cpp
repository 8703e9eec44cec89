#include "shell/url_scope.h"

#include <algorithm>
#include <charconv>

#include "shell/glob_pattern.h"
#include "support/unicode_text.h"

namespace orlu::shell {
namespace {

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

std::uint16_t default_port(std::string_view scheme) {
  return scheme == "https" ? 443 : 80;
}

// Matches a URL against one pattern; the pattern's path is a glob whose "*" stays in a segment.
bool entry_matches(const UrlScopeEntry& entry, const ParsedUrl& url) {
  // Patterns are parsed like URLs; their path keeps the glob characters.
  const std::size_t scheme_end = entry.url.find("://");
  if (scheme_end == std::string::npos) {
    return false;
  }
  const std::size_t path_start = entry.url.find('/', scheme_end + 3);
  const std::string authority_part = entry.url.substr(0, path_start);
  const std::string path_glob =
      path_start == std::string::npos ? std::string("/") : entry.url.substr(path_start);
  const auto pattern = parse_http_url(authority_part + "/");
  if (!pattern) {
    return false;
  }
  return pattern->scheme == url.scheme && pattern->host == url.host && pattern->port == url.port &&
         glob_matches(path_glob, url.path, '/');
}

}  // namespace

std::optional<ParsedUrl> parse_http_url(std::string_view url) {
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '\\') {
      return std::nullopt;
    }
  }
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) {
    return std::nullopt;
  }
  ParsedUrl parsed;
  parsed.scheme = to_ascii_lower(url.substr(0, scheme_end));
  if (parsed.scheme != "http" && parsed.scheme != "https") {
    return std::nullopt;
  }
  std::string_view rest = url.substr(scheme_end + 3);
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view host = authority;
  parsed.port = default_port(parsed.scheme);
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    const std::string_view port_text = authority.substr(colon + 1);
    unsigned port = 0;
    const auto [end, failure] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (port_text.empty() || failure != std::errc() || end != port_text.data() + port_text.size() ||
        port == 0 || port > 65535) {
      return std::nullopt;
    }
    parsed.port = static_cast<std::uint16_t>(port);
  }
  parsed.host = to_ascii_lower(host);
  if (parsed.host.empty() || !std::all_of(parsed.host.begin(), parsed.host.end(), is_host_char)) {
    return std::nullopt;
  }
  const std::size_t path_end = rest.find_first_of("?#");
  parsed.path = std::string(rest.substr(0, path_end));
  if (parsed.path.empty()) {
    parsed.path = "/";
  }
  return parsed;
}

bool url_in_scope(const UrlScope& scope, std::string_view url) {
  const auto parsed = parse_http_url(url);
  if (!parsed) {
    return false;
  }
  const auto matches = [&](const UrlScopeEntry& entry) { return entry_matches(entry, *parsed); };
  return std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
         std::none_of(scope.deny.begin(), scope.deny.end(), matches);
}

Status check_url_scope(const UrlScope& scope, std::string_view url) {
  if (!url_in_scope(scope, url)) {
    return error("url not allowed on the configured scope: " + std::string(url));
  }
  return {};
}

Result<std::string> url_origin(std::string_view url) {
  const auto parsed = parse_http_url(url);
  if (!parsed) {
    return error("not an absolute http(s) URL: " + std::string(url));
  }
  std::string origin = parsed->scheme + "://" + parsed->host;
  if (parsed->port != default_port(parsed->scheme)) {
    origin += ':';
    origin += std::to_string(parsed->port);
  }
  return origin;
}

}  // namespace orlu::shell
