/*
 * Drives the redirect-following fetch over a scripted transport that records the hops it was asked
 * to send. Each test scripts answers by URL, starts from the same kind of POST and passes `kCheck`
 * as the rule for allowed addresses. The recorder shows what reached the caller, while the
 * transport's hop list shows what was really sent, so a test can tell a refused hop from one that
 * was sent and failed.
 */
#include <gtest/gtest.h>

#include "platform/redirecting_fetch.h"
#include "shell/url_scope.h"
#include "shell_services/fake_transport.h"

namespace orlu::shell::http {
namespace {

using testing::FakeTransport;
using testing::ScriptedAnswer;

const UrlScope kScope = *scope_of_origin("https://api.orlu.example");
const platform::UrlCheck kCheck = [](std::string_view url) {
  return check_url_in_scope(kScope, url);
};

// Keeps what the fetch passes on and never asks it to stop. A status still at 0 afterwards means
// that no answer head was delivered.
struct Recorder final : platform::FetchHandler {
  std::string url;
  int status = 0;
  std::string body;
  bool on_head(const WebUrl& answered, platform::HttpHead head) override {
    url = answered.text();
    status = head.status;
    return true;
  }
  bool on_body(std::string_view bytes) override {
    body.append(bytes);
    return true;
  }
  bool aborted() const override { return false; }
};

// Two headers and a body give the redirect tests something to lose: Content-Type describes the
// body, while X-Orlu-ID does not depend on it.
platform::HttpHop post(std::string url) {
  platform::HttpHop hop;
  hop.method = "POST";
  hop.url = std::move(url);
  hop.headers = {{"Content-Type", "application/json"}, {"X-Orlu-ID", "id"}};
  hop.body = "{}";
  return hop;
}

TEST(RedirectingFetch, FollowsRedirectsWithinTheScopeChangingMethodAsBrowsersDo) {
  struct Case {
    int status;
    const char* method_after;
    bool keeps_body;
  };
  // 301, 302 and 303 turn the POST into a GET without a body; 307 and 308 repeat the request as it
  // was.
  const Case cases[] = {{301, "GET", false},
                        {302, "GET", false},
                        {303, "GET", false},
                        {307, "POST", true},
                        {308, "POST", true}};
  for (const auto& c : cases) {
    FakeTransport transport;
    // The location is relative, so it has to be resolved against the address that answered: /b
    // becomes the full address scripted next.
    transport.answer("https://api.orlu.example/a",
                     ScriptedAnswer{c.status, {{"location", "/b"}}, "moved", ""});
    transport.answer("https://api.orlu.example/b", ScriptedAnswer{200, {}, "done", ""});
    Recorder recorder;
    ASSERT_TRUE(platform::fetch_following_redirects(transport, post("https://api.orlu.example/a"),
                                                    kCheck, recorder)
                    .ok());
    EXPECT_EQ(recorder.url, "https://api.orlu.example/b");
    EXPECT_EQ(recorder.body, "done") << "the redirect's own body is not passed on";
    const auto hops = transport.hops();
    ASSERT_EQ(hops.size(), 2u);
    EXPECT_EQ(hops[1].method, c.method_after) << c.status;
    EXPECT_EQ(hops[1].body.has_value(), c.keeps_body) << c.status;
    // When the body is dropped, one of the two headers goes with it and X-Orlu-ID stays, which
    // leaves 1.
    EXPECT_EQ(hops[1].headers.size(), c.keeps_body ? 2u : 1u) << "content-type goes with the body";
  }
}

TEST(RedirectingFetch, RefusesAHopOutOfScopeWithoutSendingIt) {
  // Each target breaks the scope in one way: another host, plain http, another port, and a user
  // name in front of the right host.
  const char* const targets[] = {"https://evil.example/x", "http://api.orlu.example/x",
                                 "https://api.orlu.example:8443/x", "https://u@api.orlu.example/x"};
  for (const char* target : targets) {
    FakeTransport transport;
    transport.answer("https://api.orlu.example/a",
                     ScriptedAnswer{302, {{"location", target}}, "", ""});
    Recorder recorder;
    const Status done = platform::fetch_following_redirects(
        transport, post("https://api.orlu.example/a"), kCheck, recorder);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(), std::string("url not allowed on the configured scope: ") + target);
    // The one recorded hop is the first POST, so the check ran before the target was contacted.
    EXPECT_EQ(transport.hops().size(), 1u);
    EXPECT_EQ(recorder.status, 0) << "no answer reached the caller";
  }
}

TEST(RedirectingFetch, StopsAnEndlessChainAndPassesAnswersWithoutLocationThrough) {
  FakeTransport transport;
  // The location points back to the same address, so this one scripted answer serves the whole
  // chain.
  transport.answer("https://api.orlu.example/loop",
                   ScriptedAnswer{302, {{"location", "/loop"}}, "", ""});
  transport.answer("https://api.orlu.example/bare", ScriptedAnswer{302, {}, "no location", ""});
  Recorder loop;
  const Status endless = platform::fetch_following_redirects(
      transport, post("https://api.orlu.example/loop"), kCheck, loop);
  ASSERT_FALSE(endless.ok());
  EXPECT_EQ(endless.error(), "too many redirects");
  // The first request is not a redirect, hence the limit plus one.
  EXPECT_EQ(transport.hops().size(), static_cast<std::size_t>(platform::kMaxRedirects + 1));

  Recorder bare;
  ASSERT_TRUE(platform::fetch_following_redirects(transport, post("https://api.orlu.example/bare"),
                                                  kCheck, bare)
                  .ok());
  // A 302 without a location gives nothing to follow, so the caller receives it as the final
  // answer, body included.
  EXPECT_EQ(bare.status, 302);
  EXPECT_EQ(bare.body, "no location");
}

}  // namespace
}  // namespace orlu::shell::http
