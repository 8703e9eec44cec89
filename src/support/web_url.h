// Absolute http and https addresses, read strictly: the one reading of URLs that the page's
// HTTP scope, the configuration and every request hop share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.h"

namespace orlu {

struct WebUrl {
  std::string scheme;        // "http" or "https"
  std::string host;          // lower case; an IPv6 literal keeps its brackets
  std::uint16_t port = 443;  // the scheme's default when none is written
  std::string target;        // path and query, always beginning with "/"; no fragment

  // The target without its query.
  std::string path() const;
  // scheme + "://" + host, with ":" + port unless it is the scheme's default.
  std::string origin() const;
  // origin() + target: the form that is sent.
  std::string text() const;
  friend bool operator==(const WebUrl&, const WebUrl&) = default;
};

// The port a scheme uses when none is written (443 for https, 80 for http).
std::uint16_t default_port(std::string_view scheme);

// Reads `text` as an absolute http or https address (the scheme in any case). Refuses other
// schemes, user info, hosts outside ASCII letters, digits, '.', '-', '_' (or a bracketed IPv6
// literal), bad ports, control bytes, blanks and backslashes; bytes above 0x7f in the path or
// query are percent-encoded; the fragment is dropped.
Result<WebUrl> parse_web_url(std::string_view text);

// As above for https addresses only.
Result<WebUrl> parse_https_url(std::string_view text);

}  // namespace orlu
