/*
 * Decides whether a URL lies inside a scope by parsing both the URL and each pattern and comparing
 * their parts, so the host must be equal rather than share a text prefix. The public checks parse
 * their URL first and pass the parsed form to one list test shared by both. A URL that does not
 * parse is refused.
 */
#include "shell/url_scope.h"

#include <algorithm>

#include "shell/glob_pattern.h"

namespace orlu::shell {
namespace {

// Matches a URL against one pattern; the pattern's path is a glob whose "*" stays in a segment.
bool entry_matches(const UrlScopeEntry& entry, const WebUrl& url) {
  // Patterns are read like URLs; their path keeps the glob characters.
  const std::size_t scheme_end = entry.url.find("://");
  if (scheme_end == std::string::npos) {
    return false;
  }
  const std::size_t path_start = entry.url.find('/', scheme_end + 3);
  const std::string path_glob =
      path_start == std::string::npos ? std::string("/") : entry.url.substr(path_start);
  const auto pattern = parse_web_url(entry.url.substr(0, path_start));
  if (!pattern) {
    return false;
  }
  return pattern->scheme == url.scheme && pattern->host == url.host && pattern->port == url.port &&
         glob_matches(path_glob, url.path(), '/');
}

bool in_scope(const UrlScope& scope, const WebUrl& url) {
  const auto matches = [&](const UrlScopeEntry& entry) { return entry_matches(entry, url); };
  // An empty allow list admits nothing, and a matching deny entry wins over a matching allow
  // entry.
  return std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
         std::none_of(scope.deny.begin(), scope.deny.end(), matches);
}

}  // namespace

Result<UrlScope> scope_of_origin(std::string_view origin) {
  auto url = parse_https_url(origin);
  if (!url) {
    return Error{"invalid service address: " + url.error()};
  }
  return UrlScope{{{url->origin() + "/**"}}, {}};
}

bool url_in_scope(const UrlScope& scope, std::string_view url) {
  const auto parsed = parse_web_url(url);
  return parsed && in_scope(scope, *parsed);
}

Result<WebUrl> check_url_in_scope(const UrlScope& scope, std::string_view url) {
  auto parsed = parse_web_url(url);
  if (!parsed || !in_scope(scope, *parsed)) {
    return error("url not allowed on the configured scope: " + std::string(url));
  }
  return parsed;
}

Result<std::string> url_origin(std::string_view url) {
  const auto parsed = parse_web_url(url);
  if (!parsed) {
    return error("not an absolute http(s) URL: " + std::string(url));
  }
  return parsed->origin();
}

}  // namespace orlu::shell
