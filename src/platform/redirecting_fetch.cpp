/*
 * Follows redirects hop by hop: an address goes through the caller's check before the transport
 * gets it, and a handler made for the hop either passes the answer to the caller's handler or
 * keeps its Location. The loop resolves that Location against the address just asked, checks the
 * result and adjusts method and body for the next round. The caller's handler never sees the head
 * of a followed redirect.
 */
#include "platform/redirecting_fetch.h"

#include <algorithm>
#include <optional>
#include <string>

#include "support/unicode_text.h"

namespace orlu::platform {

namespace {

// Headers that describe a request body; dropped with the body when a redirect turns into GET.
bool describes_body(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "content-type", "content-length", "content-encoding", "content-language", "content-location"};
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](std::string_view known) { return equals_ignore_ascii_case(name, known); });
}

// Passes the final answer on; remembers the Location of a redirect instead.
class HopHandler final : public HttpHopHandler {
 public:
  HopHandler(const WebUrl& url, FetchHandler& outer, bool follow)
      : url_(url), outer_(outer), follow_(follow) {}

  bool on_head(HttpHead head) override {
    if (follow_ && is_redirect_status(head.status)) {
      // A redirect status without a Location falls through and reaches the outer handler as the
      // final answer.
      if (const std::optional<std::string_view> location = header_value(head, "location")) {
        status_ = head.status;
        location_ = *location;
        return false;
      }
    }
    return outer_.on_head(url_, std::move(head));
  }
  bool on_body(std::string_view bytes) override { return outer_.on_body(bytes); }
  bool aborted() const override { return outer_.aborted(); }

  const std::optional<std::string>& location() const { return location_; }
  int status() const { return status_; }

 private:
  const WebUrl& url_;
  FetchHandler& outer_;
  bool follow_;
  int status_ = 0;
  std::optional<std::string> location_;
};

}  // namespace

Result<WebUrl> check_any_https_url(std::string_view url) {
  auto parsed = parse_https_url(url);
  if (!parsed) {
    return error("url not allowed: " + std::string(url) + " (" + parsed.error() + ")");
  }
  return parsed;
}

std::string resolve_location(const WebUrl& base, std::string_view location) {
  const std::string_view value = trim(location);
  const std::size_t scheme_end = value.find(':');
  const std::size_t first_delimiter = value.find_first_of("/?#");
  if (scheme_end != std::string_view::npos && scheme_end > 0 &&
      (first_delimiter == std::string_view::npos || scheme_end < first_delimiter)) {
    return std::string(value);
  }
  if (value.substr(0, 2) == "//") {
    return base.scheme + ":" + std::string(value);
  }
  const std::string path = base.path();
  if (value.empty() || value.front() == '#') {
    return base.text();
  }
  if (value.front() == '/') {
    return base.origin() + std::string(value);
  }
  if (value.front() == '?') {
    return base.origin() + path + std::string(value);
  }
  // Replaces what follows the last '/': "c" against the path "/a/b" gives "/a/c".
  return base.origin() + path.substr(0, path.rfind('/') + 1) + std::string(value);
}

bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Status fetch_following_redirects(HttpTransport& transport, HttpHop request, const UrlCheck& check,
                                 FetchHandler& handler, int max_redirects) {
  auto url = check(request.url);
  if (!url) {
    return Error{url.error()};
  }
  for (int redirects = 0;; ++redirects) {
    request.url = url->text();
    // Made anew each round, so no Location of an earlier hop remains. It refers to `*url`, which
    // must therefore not change while the transport runs.
    HopHandler hop(*url, handler, true);
    if (Status done = transport.perform(request, hop); !done) {
      return done;
    }
    if (!hop.location()) {
      return {};
    }
    // With a limit of 20, up to 21 requests go out, and a redirect in answer to the last one
    // fails.
    if (redirects == max_redirects) {
      return error("too many redirects");
    }
    const std::string target = resolve_location(*url, *hop.location());
    auto next = check(target);
    if (!next) {
      return Error{next.error()};
    }
    const int status = hop.status();
    // Other cases keep method and body: a PUT answered with 302 is sent again as PUT, but with 303
    // becomes a GET.
    const bool to_get = (status == 303 && request.method != "HEAD") ||
                        ((status == 301 || status == 302) && request.method == "POST");
    if (to_get) {
      request.method = "GET";
      request.body.reset();
      std::erase_if(request.headers,
                    [](const auto& header) { return describes_body(header.first); });
    }
    url = std::move(next);
  }
}

}  // namespace orlu::platform
