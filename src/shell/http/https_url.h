// Absolute https addresses read strictly, the page's HTTP scope, and redirect targets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace orlu::shell::http {

// An https address without user info or fragment, host in lower case.
struct HttpsUrl {
  std::string host;
  std::uint16_t port = 443;
  std::string target;  // path and query, always beginning with "/"

  // "https://" + host + (":" + port unless 443) + target: the form that is sent.
  std::string text() const;
  friend bool operator==(const HttpsUrl&, const HttpsUrl&) = default;
};

// Reads `text` as an absolute https address. Refuses other schemes, user info, hosts outside
// ASCII letters, digits, '.', '-' (or a bracketed IPv6 literal), bad ports, control bytes,
// blanks and backslashes; bytes above 0x7f in the path or query are percent-encoded; the
// fragment is dropped.
Result<HttpsUrl> parse_https_url(std::string_view text);

// The host and port that the page's requests may reach (any path).
struct UrlScope {
  std::string host;
  std::uint16_t port = 443;
};

// The scope of an https origin such as the service base address.
Result<UrlScope> scope_of_origin(std::string_view origin);

// The refusal of an address outside the scope, exactly as the page sees it.
std::string scope_refusal(std::string_view url);

// `url` in the form to send when it is an https address on the scope's host and port;
// otherwise the scope refusal naming `url`.
Result<HttpsUrl> check_url_in_scope(const UrlScope& scope, std::string_view url);

// Decides whether a request (or a redirect hop) may go to `url`; answers the address to send.
using UrlCheck = std::function<Result<HttpsUrl>(std::string_view url)>;

// Any https address (for downloads that the signature protects); still no user info.
Result<HttpsUrl> check_any_https_url(std::string_view url);

// The absolute address that a redirect's Location value names, relative to `base`.
std::string resolve_location(const HttpsUrl& base, std::string_view location);

}  // namespace orlu::shell::http
