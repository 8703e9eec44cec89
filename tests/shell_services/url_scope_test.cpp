#include <gtest/gtest.h>

#include "platform/redirecting_fetch.h"
#include "shell/url_scope.h"

namespace orlu::shell::http {
namespace {

const UrlScope kScope = *scope_of_origin("https://api.orlu.example");

TEST(UrlScope, AllowsHttpsOnTheServiceHostInTheFormThatIsSent) {
  struct Case {
    const char* url;
    const char* sent;
  };
  const Case cases[] = {
      {"https://api.orlu.example/api/v1/players/search?q=a",
       "https://api.orlu.example/api/v1/players/search?q=a"},
      {"https://api.orlu.example", "https://api.orlu.example/"},
      {"https://api.orlu.example?x=1", "https://api.orlu.example/?x=1"},
      {"https://API.Orlu.EXAMPLE/Path", "https://api.orlu.example/Path"},
      {"HTTPS://api.orlu.example/", "https://api.orlu.example/"},
      {"https://api.orlu.example:443/a", "https://api.orlu.example/a"},
      {"https://api.orlu.example:/a", "https://api.orlu.example/a"},
      {"https://api.orlu.example/a#part", "https://api.orlu.example/a"},
      {"https://api.orlu.example/игрок", "https://api.orlu.example/%D0%B8%D0%B3%D1%80%D0%BE%D0%BA"},
  };
  for (const auto& c : cases) {
    auto checked = check_url_in_scope(kScope, c.url);
    ASSERT_TRUE(checked.ok()) << c.url << ": " << checked.error();
    EXPECT_EQ(checked->text(), c.sent) << c.url;
  }
}

TEST(UrlScope, RefusesEverythingElseWithTheExactText) {
  const char* const urls[] = {
      "http://api.orlu.example/api/v1/x",
      "https://other.example/api/v1/x",
      "https://api.orlu.example.evil.example/",
      "https://evil.example/?https://api.orlu.example/",
      "https://evil.example/#https://api.orlu.example/",
      "https://user:secret@api.orlu.example/",
      "https://api.orlu.example@evil.example/",
      "https://api.orlu.example:8443/",
      "https://api.orlu.example:0/",
      "https://api.orlu.example:65536/",
      "https://api.orlu.example:44x/",
      "https://api.orlu.example./",
      "https://evil.example\\@api.orlu.example/",
      "https://api.orlu.example\\evil/",
      "https://api.orlu.example/a b",
      "https://api.orlu.example/a\r\nHost: evil.example",
      "https://api.orlu%2eexample/",
      "https://[::1]/",
      "wss://api.orlu.example/",
      "//api.orlu.example/",
      "api.orlu.example/x",
      "https://",
      "",
  };
  for (const char* url : urls) {
    auto checked = check_url_in_scope(kScope, url);
    ASSERT_FALSE(checked.ok()) << url;
    EXPECT_EQ(checked.error(), std::string("url not allowed on the configured scope: ") + url);
  }
}

TEST(UrlScope, ComesFromTheServiceOriginWithItsPort) {
  // The host and the port of the origin, any path.
  auto plain = scope_of_origin("https://api.orlu.example");
  ASSERT_TRUE(plain.ok());
  ASSERT_EQ(plain->allow.size(), 1u);
  EXPECT_EQ(plain->allow[0].url, "https://api.orlu.example/**");
  auto local = scope_of_origin("https://127.0.0.1:8443/");
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(local->allow.at(0).url, "https://127.0.0.1:8443/**");
  EXPECT_TRUE(check_url_in_scope(*local, "https://127.0.0.1:8443/x").ok());
  EXPECT_FALSE(check_url_in_scope(*local, "https://127.0.0.1/x").ok());
  EXPECT_FALSE(scope_of_origin("http://api.orlu.example").ok());
}

TEST(RedirectLocation, ResolvesAgainstTheAnsweringAddress) {
  const WebUrl base{"https", "api.orlu.example", 443, "/api/v1/players/7?x=1"};
  struct Case {
    const char* location;
    const char* resolved;
  };
  const Case cases[] = {
      {"https://other.example/a", "https://other.example/a"},
      {"http://api.orlu.example/a", "http://api.orlu.example/a"},
      {"//other.example/b", "https://other.example/b"},
      {"/c?d=1", "https://api.orlu.example/c?d=1"},
      {"8", "https://api.orlu.example/api/v1/players/8"},
      {"?y=2", "https://api.orlu.example/api/v1/players/7?y=2"},
      {"#f", "https://api.orlu.example/api/v1/players/7?x=1"},
      {"  /trimmed  ", "https://api.orlu.example/trimmed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::resolve_location(base, c.location), c.resolved) << c.location;
  }
}

}  // namespace
}  // namespace orlu::shell::http
