// An HTTP request that follows redirects itself, so every hop's address passes the same check.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/http_transport.h"
#include "support/result.h"
#include "support/web_url.h"

namespace orlu::platform {

inline constexpr int kMaxRedirects = 20;

// Decides whether a request (or a redirect hop) may go to `url`; answers the address to send.
using UrlCheck = std::function<Result<WebUrl>(std::string_view url)>;

// Any https address (for downloads that the signature protects); still no user info.
Result<WebUrl> check_any_https_url(std::string_view url);

// The absolute address that a redirect's Location value names, relative to `base`.
std::string resolve_location(const WebUrl& base, std::string_view location);

// Receives the final answer of a redirected request on the thread that runs it.
class FetchHandler {
 public:
  virtual ~FetchHandler() = default;
  // The final answer's head and the address that gave it; false skips the body.
  virtual bool on_head(const WebUrl& url, HttpHead head) = 0;
  // One piece of the body; false aborts.
  virtual bool on_body(std::string_view bytes) = 0;
  virtual bool aborted() const = 0;
};

// True for the statuses whose Location is followed.
bool is_redirect_status(int status);

// Runs `request` on the calling thread. Its address and every redirect target must pass
// `check` (a refused hop fails with the check's text and nothing is sent there); 301 and 302
// turn a POST into a GET and 303 anything but HEAD, dropping the body and its headers, as
// browsers do. Fails after `max_redirects` redirects with "too many redirects".
Status fetch_following_redirects(HttpTransport& transport, HttpHop request, const UrlCheck& check,
                                 FetchHandler& handler, int max_redirects = kMaxRedirects);

}  // namespace orlu::platform
