// One avatar download with every check an answer must pass before its bytes are kept.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/http_transport.h"

namespace orlu::native_overlay {

// At most two redirects: three addresses requested in all.
inline constexpr int kMaxAvatarRedirects = 2;

struct AvatarFetchLimits {
  std::chrono::milliseconds connect{3000};
  std::chrono::milliseconds response{6000};  // from the request to the answer's head
  std::chrono::milliseconds read{6000};      // between two pieces of the body
  // The whole download, redirects included: a server that trickles a byte every few seconds
  // must not hold the one download thread for long.
  std::chrono::milliseconds total{20000};
};

// True for an absolute https address with a host and no user name or password.
bool is_allowed_avatar_url(std::string_view text);

// The picture's bytes, or none when the transfer fails, times out, or the answer fails a check:
// a status of 400 to 599, a final address that is not allowed, a declared or actual length over
// the picture limit, an empty body, or a Content-Type that is not "image/..." in lower case.
// Setting `stop` aborts a transfer in progress.
std::optional<std::string> fetch_avatar_image(platform::HttpTransport& transport,
                                              const platform::Clock& clock, std::string_view url,
                                              const AvatarFetchLimits& limits,
                                              const std::atomic<bool>* stop = nullptr);

}  // namespace orlu::native_overlay
