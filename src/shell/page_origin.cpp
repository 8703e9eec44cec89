/*
 * Builds and recognises addresses of the page's own origin. split_own makes the decision for both
 * is_own_page_uri and own_page_path, so the two cannot disagree about which addresses belong to
 * it. uri_scheme stands apart and accepts any address.
 */
#include "shell/page_origin.h"

#include "support/unicode_text.h"

namespace orlu::shell {
namespace {

// What follows "orlu://localhost" in `uri`, or nothing when the address is not ours.
bool split_own(std::string_view uri, std::string_view& rest) {
  const std::string_view separator = "://";
  if (uri.size() < kPageScheme.size() + separator.size() + kPageHost.size() ||
      !equals_ignore_ascii_case(uri.substr(0, kPageScheme.size()), kPageScheme) ||
      uri.substr(kPageScheme.size(), separator.size()) != separator) {
    return false;
  }
  uri.remove_prefix(kPageScheme.size() + separator.size());
  if (!equals_ignore_ascii_case(uri.substr(0, kPageHost.size()), kPageHost)) {
    return false;
  }
  rest = uri.substr(kPageHost.size());
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

}  // namespace

std::string page_url(std::string_view page) {
  return std::string(kPageScheme) + "://" + std::string(kPageHost) + "/" + std::string(page);
}

bool is_own_page_uri(std::string_view uri) {
  std::string_view rest;
  return split_own(uri, rest);
}

std::string uri_scheme(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  // Positions above 32 are refused, which bounds the length of the scheme that is returned.
  if (colon == 0 || colon == std::string_view::npos || colon > 32) {
    return "?";
  }
  std::string scheme;
  for (const char c : uri.substr(0, colon)) {
    const char lower = to_ascii_lower(c);
    if (!((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '+' ||
          lower == '-' || lower == '.')) {
      return "?";
    }
    scheme += lower;
  }
  return scheme;
}

std::string own_page_path(std::string_view uri) {
  std::string_view rest;
  if (!split_own(uri, rest)) {
    return {};
  }
  // A query or fragment directly after the host leaves nothing, which is answered as "/". Percent
  // escapes are left undecoded.
  rest = rest.substr(0, rest.find_first_of("?#"));
  return rest.empty() ? std::string("/") : std::string(rest);
}

}  // namespace orlu::shell
