#include <gtest/gtest.h>

#include "orlu/app_config.h"
#include "shell/updater/update_answer.h"

namespace orlu::shell::updater {
namespace {

TEST(UpdateEndpoint, FillsTheConfiguredTemplateForThisPlatform) {
  const std::string url = fill_update_endpoint(config::kUpdaterEndpoint, kUpdateTarget,
                                               update_architecture(), config::kVersion);
  EXPECT_EQ(url, std::string(config::kServiceBaseUrl) + "/api/v1/updates/linux/" +
                     std::string(update_architecture()) + "/1.0.6");
  EXPECT_EQ(fill_update_endpoint("https://h/{{target}}/{{arch}}/{{current_version}}", "windows",
                                 "x86_64", "1.0.6"),
            "https://h/windows/x86_64/1.0.6");
}

TEST(UpdateAnswer, OffersOnlyAStrictlyNewerVersion) {
  const auto current = *parse_semantic_version("1.0.6");
  const auto answer = [](const char* version) {
    return std::string(R"({"version":")") + version +
           R"(","notes":"Fixes","pub_date":"2026-01-02T03:04:05Z","url":"https://h/p","signature":"s"})";
  };
  struct Case {
    const char* version;
    bool offered;
  };
  const Case cases[] = {{"1.0.7", true},       {"1.1.0-beta.1", true}, {"1.0.6", false},
                        {"1.0.6-rc.1", false}, {"1.0.5", false},       {"0.9.9", false}};
  for (const auto& c : cases) {
    auto read = read_update_answer(200, answer(c.version), current);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->has_value(), c.offered) << c.version;
    if (c.offered) {
      EXPECT_EQ((*read)->version, c.version);
      EXPECT_EQ((*read)->notes, "Fixes");
      EXPECT_EQ((*read)->date, "2026-01-02T03:04:05Z");
      EXPECT_EQ((*read)->url, "https://h/p");
      EXPECT_EQ((*read)->raw, nlohmann::json::parse(answer(c.version)))
          << "the whole answer is kept";
    }
  }
  auto none = read_update_answer(204, "", current);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

TEST(UpdateAnswer, FailsOnOtherStatusesAndMalformedAnswers) {
  const auto current = *parse_semantic_version("1.0.6");
  struct Case {
    int status;
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {404, "", "the update endpoint answered HTTP 404"},
      {500, "{}", "the update endpoint answered HTTP 500"},
      {200, "not json", "invalid update answer: not a JSON object"},
      {200, "[]", "invalid update answer: not a JSON object"},
      {200, R"({"url":"https://h/p","signature":"s"})",
       "invalid update answer: version is missing"},
      {200, R"({"version":"1.0.7","signature":"s"})", "invalid update answer: url is missing"},
      {200, R"({"version":"1.0.7","url":"https://h/p"})",
       "invalid update answer: signature is missing"},
      {200, R"({"version":7,"url":"https://h/p","signature":"s"})",
       "invalid update answer: version must be a text"},
      {200, R"({"version":"1.0.7","url":"https://h/p","signature":"s","notes":1})",
       "invalid update answer: notes must be a text"},
      {200, R"({"version":"v1.0.7","url":"https://h/p","signature":"s"})",
       "invalid update answer: not a semantic version: v1.0.7"},
  };
  for (const auto& c : cases) {
    auto read = read_update_answer(c.status, c.body, current);
    ASSERT_FALSE(read.ok()) << c.body;
    EXPECT_EQ(read.error(), c.error);
  }
}

}  // namespace
}  // namespace orlu::shell::updater
