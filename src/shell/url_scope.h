// URL scopes of the page's HTTP requests: allow and deny lists of URL patterns such as
// "https://api.example/**", compared component by component (scheme, host, port, path).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "support/web_url.h"

namespace orlu::shell {

struct UrlScopeEntry {
  std::string url;  // pattern: scheme "://" host [":" port] path-glob
};

struct UrlScope {
  std::vector<UrlScopeEntry> allow;
  std::vector<UrlScopeEntry> deny;
};

// The scope of an https origin such as the service base address: any path on its host and port.
Result<UrlScope> scope_of_origin(std::string_view origin);

// Whether `url` matches one entry of the allow list and none of the deny list.
bool url_in_scope(const UrlScope& scope, std::string_view url);

// `url` in the form to send when it is inside `scope`; otherwise fails with
// "url not allowed on the configured scope: " + url.
Result<WebUrl> check_url_in_scope(const UrlScope& scope, std::string_view url);

// "scheme://host[:port]" of an absolute http(s) URL; fails for anything else.
Result<std::string> url_origin(std::string_view url);

}  // namespace orlu::shell
