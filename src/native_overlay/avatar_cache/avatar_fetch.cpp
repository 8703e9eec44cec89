#include "native_overlay/avatar_cache/avatar_fetch.h"

#include <charconv>

#include "native_overlay/assets/image_decoding.h"
#include "platform/redirecting_fetch.h"
#include "support/web_url.h"

namespace orlu::native_overlay {
namespace {

using Clock = std::chrono::steady_clock;

bool is_image_content_type(std::string_view type) {
  for (const char c : type) {
    const auto byte = static_cast<unsigned char>(c);
    if (!(c == '\t' || (byte >= 0x20 && byte <= 0x7e))) {
      return false;
    }
  }
  return type.size() >= 6 && type.substr(0, 6) == "image/";
}

// A declared length above the limit; an unreadable value is left to the body check.
bool declares_too_much(std::string_view length) {
  std::uint64_t value = 0;
  const auto [end, code] = std::from_chars(length.data(), length.data() + length.size(), value);
  if (code == std::errc::result_out_of_range) {
    return true;
  }
  return code == std::errc{} && end == length.data() + length.size() && value > kMaxImageBytes;
}

class AvatarReceiver final : public platform::FetchHandler {
 public:
  AvatarReceiver(const platform::Clock& clock, const AvatarFetchLimits& limits,
                 const std::atomic<bool>* stop)
      : clock_(clock),
        limits_(limits),
        stop_(stop),
        started_(clock.steady_now()),
        last_activity_(started_) {}

  bool on_head(const WebUrl&, platform::HttpHead head) override {
    last_activity_ = clock_.steady_now();
    got_head_ = true;
    if (head.status >= 400 && head.status <= 599) {
      return refuse();
    }
    if (auto length = platform::header_value(head, "content-length");
        length && declares_too_much(*length)) {
      return refuse();
    }
    auto type = platform::header_value(head, "content-type");
    if (!type || !is_image_content_type(*type)) {
      return refuse();
    }
    return true;
  }

  bool on_body(std::string_view bytes) override {
    last_activity_ = clock_.steady_now();
    if (body_.size() + bytes.size() > kMaxImageBytes) {
      return refuse();
    }
    body_.append(bytes);
    return true;
  }

  // Polled by the transport while it waits: the response, read and whole-download limits.
  bool aborted() const override {
    if (stop_ != nullptr && stop_->load()) {
      return true;
    }
    const auto now = clock_.steady_now();
    if (now - started_ > limits_.total) {
      return true;
    }
    const auto idle = now - last_activity_;
    return idle > (got_head_ ? limits_.read : limits_.response);
  }

  // A new hop (after a redirect) waits for its own head again.
  void restart_wait() {
    last_activity_ = clock_.steady_now();
    got_head_ = false;
  }

  std::optional<std::string> result() && {
    if (refused_ || body_.empty()) {
      return std::nullopt;
    }
    return std::move(body_);
  }

 private:
  bool refuse() {
    refused_ = true;
    return false;
  }

  const platform::Clock& clock_;
  AvatarFetchLimits limits_;
  const std::atomic<bool>* stop_;
  Clock::time_point started_;
  Clock::time_point last_activity_;
  bool got_head_ = false;
  bool refused_ = false;
  std::string body_;
};

}  // namespace

bool is_allowed_avatar_url(std::string_view text) {
  return parse_https_url(text).ok();
}

std::optional<std::string> fetch_avatar_image(platform::HttpTransport& transport,
                                              const platform::Clock& clock, std::string_view url,
                                              const AvatarFetchLimits& limits,
                                              const std::atomic<bool>* stop) {
  auto address = parse_https_url(url);
  if (!address) {
    return std::nullopt;
  }
  AvatarReceiver receiver(clock, limits, stop);
  platform::HttpHop request;
  request.url = address->text();
  request.connect_timeout = limits.connect;
  request.timeout = limits.total;
  const platform::UrlCheck check = [&receiver](std::string_view hop) {
    receiver.restart_wait();
    return parse_https_url(hop);
  };
  const Status status = platform::fetch_following_redirects(transport, std::move(request), check,
                                                            receiver, kMaxAvatarRedirects);
  if (!status) {
    return std::nullopt;
  }
  return std::move(receiver).result();
}

}  // namespace orlu::native_overlay
