#include "native_overlay/avatar_cache/avatar_fetch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/net/curl_http_transport.h"
#include "shell_services/test_tools.h"

namespace orlu::native_overlay {
namespace {

using testing::HttpsTestServer;

TEST(AvatarUrl, OnlyHttpsWithAHostAndNoUserInfo) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://avatars.example.com/a.jpg", true},
      {"HTTPS://avatars.example.com/a.jpg", true},  // schemes are case-insensitive
      {"https://avatars.example.com:8443/a.jpg?size=full", true},
      {"http://avatars.example.com/a.jpg", false},
      {"ftp://avatars.example.com/a.jpg", false},
      {"file:///etc/passwd", false},
      {"https://user@avatars.example.com/a.jpg", false},
      {"https://user:secret@avatars.example.com/a.jpg", false},
      {"https:///a.jpg", false},
      {"avatars.example.com/a.jpg", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_allowed_avatar_url(c.url), c.allowed) << c.url;
  }
}

class AvatarFetch : public testing::HttpsServerTest {
 protected:
  void SetUp() override {
    HttpsServerTest::SetUp();
    if (IsSkipped()) {
      return;
    }
  }

  // Bounds far above a busy machine's slowest exchange with the local server, so that only the
  // checks under test refuse an answer.
  static AvatarFetchLimits patient() {
    AvatarFetchLimits limits;
    limits.connect = limits.response = limits.read = std::chrono::seconds(60);
    limits.total = std::chrono::seconds(120);
    return limits;
  }

  std::optional<std::string> fetch(const std::string& path, AvatarFetchLimits limits = patient()) {
    return fetch_avatar_image(*transport_, platform::real_clock(), server_->url(path), limits);
  }

  std::string redirect_to(const std::string& target) {
    std::string encoded;
    for (const char c : target) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        encoded.push_back(c);
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        encoded += '%';
        encoded += kHex[static_cast<unsigned char>(c) >> 4];
        encoded += kHex[static_cast<unsigned char>(c) & 15];
      }
    }
    return "/redirect?to=" + encoded;
  }
};

TEST_F(AvatarFetch, AnswersAreKeptOnlyWhenEveryCheckPasses) {
  const struct {
    std::string path;
    std::optional<std::size_t> kept;  // body length, or refused
  } cases[] = {
      {"/avatar?type=image/png&size=100", 100},
      {"/avatar?type=image/jpeg&size=1", 1},
      {"/avatar?type=Image/png&size=100", std::nullopt},
      {"/avatar?size=100", std::nullopt},  // no Content-Type
      {"/avatar?type=image&size=100", std::nullopt},
      {"/avatar?type=text/html&size=100", std::nullopt},
      {"/avatar?type=image/png&size=0", std::nullopt},  // empty body
      {"/avatar?type=image/png&size=524288", 524288},
      {"/avatar?type=image/png&size=524289", std::nullopt},            // declared too long
      {"/avatar?type=image/png&size=524289&chunked=1", std::nullopt},  // turns out too long
      {"/avatar?type=image/png&size=524288&chunked=1", 524288},
      {"/status/404", std::nullopt},
      {"/status/503", std::nullopt},
  };
  for (const auto& c : cases) {
    auto bytes = fetch(c.path);
    ASSERT_EQ(bytes.has_value(), c.kept.has_value()) << c.path;
    if (bytes) {
      EXPECT_EQ(bytes->size(), *c.kept) << c.path;
    }
  }
}

TEST_F(AvatarFetch, FollowsTwoRedirectsToAllowedAddressesOnly) {
  const std::string image = server_->url("/avatar?type=image/png&size=10");
  const std::string one = server_->url(redirect_to(image));
  const std::string two = server_->url(redirect_to(one));
  const std::string three = server_->url(redirect_to(two));
  EXPECT_TRUE(fetch(redirect_to(image)));
  EXPECT_TRUE(fetch(redirect_to(one)));
  EXPECT_FALSE(fetch(redirect_to(two))) << "a third redirect is not followed";
  EXPECT_FALSE(fetch(redirect_to(three)));
  const std::string plain = "http://127.0.0.1:" + std::to_string(server_->port()) + "/x.png";
  EXPECT_FALSE(fetch(redirect_to(plain))) << "never to an insecure address";
}

TEST_F(AvatarFetch, SilentAndTricklingServersAreGivenUp) {
  AvatarFetchLimits limits;
  limits.response = std::chrono::milliseconds(300);
  limits.read = std::chrono::milliseconds(300);
  limits.total = std::chrono::milliseconds(1500);
  EXPECT_FALSE(fetch("/stall-head", limits));
  EXPECT_FALSE(fetch("/stall-body", limits));
  // A byte every 100 ms never trips the read limit: only the whole-download deadline ends it.
  EXPECT_FALSE(fetch("/trickle", limits));
}

}  // namespace
}  // namespace orlu::native_overlay
