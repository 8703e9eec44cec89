// URL scopes of the page's HTTP requests: allow and deny lists of URL patterns such as
// "https://api.example/**", compared component by component (scheme, host, port, path).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orlu::shell {

struct UrlScopeEntry {
  std::string url;  // pattern: scheme "://" host [":" port] path-glob
};

struct UrlScope {
  std::vector<UrlScopeEntry> allow;
  std::vector<UrlScopeEntry> deny;
};

// An absolute http(s) URL split into the parts a scope compares.
struct ParsedUrl {
  std::string scheme;      // lower case
  std::string host;        // lower case
  std::uint16_t port = 0;  // the scheme's default when none is written
  std::string path;        // "/" when empty; query and fragment are not part of it
};

// Refuses what a scope cannot judge safely: other schemes, user names or passwords, blanks,
// control characters and backslashes (which parsers disagree on).
std::optional<ParsedUrl> parse_http_url(std::string_view url);

// Whether `url` matches one entry of the allow list and none of the deny list.
bool url_in_scope(const UrlScope& scope, std::string_view url);

// Fails with "url not allowed on the configured scope: " + url when `url` is outside `scope`.
Status check_url_scope(const UrlScope& scope, std::string_view url);

// "scheme://host[:port]" of an absolute http(s) URL; fails for anything else.
Result<std::string> url_origin(std::string_view url);

}  // namespace orlu::shell
