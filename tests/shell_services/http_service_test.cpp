#include "shell/http/http_service.h"

#include <gtest/gtest.h>

#include "shell_services/answer_box.h"
#include "shell_services/fake_transport.h"
#include "support/base64.h"

namespace orlu::shell::http {
namespace {

using nlohmann::json;
using testing::AnswerBox;
using testing::FakeTransport;
using testing::ScriptedAnswer;

const UrlScope kScope{"api.orlu.example", 443};

json request(const std::string& url, const char* method = "GET") {
  return {{"method", method},
          {"url", url},
          {"headers", json::array()},
          {"body", nullptr},
          {"timeoutMs", nullptr}};
}

TEST(HttpService, RunsARequestFromIdToTheEndOfItsBody) {
  FakeTransport transport;
  transport.answer("https://api.orlu.example/a",
                   ScriptedAnswer{429, {{"retry-after", "17"}}, "slow down", ""});
  HttpService service(transport, kScope);

  auto rid = service.fetch(request("https://API.orlu.example/a"));
  ASSERT_TRUE(rid.ok()) << rid.error();
  AnswerBox sent;
  service.fetch_send({{"rid", *rid}}, sent.completion());
  auto head = sent.get();
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ((*head)["status"], 429);
  EXPECT_EQ((*head)["url"], "https://api.orlu.example/a");
  EXPECT_EQ((*head)["headers"], json::parse(R"([["retry-after","17"]])"));
  ASSERT_TRUE((*head)["bodyRid"].is_number());
  EXPECT_NE((*head)["bodyRid"], *rid);

  std::string body;
  for (;;) {
    AnswerBox read;
    service.fetch_read_body({{"rid", (*head)["bodyRid"]}}, read.completion());
    auto piece = read.get();
    ASSERT_TRUE(piece.ok()) << piece.error();
    body += *base64_decode((*piece)["data"].get<std::string>());
    if ((*piece)["done"]) {
      EXPECT_EQ((*piece)["data"], "");
      break;
    }
  }
  EXPECT_EQ(body, "slow down");
  EXPECT_EQ(service.open_ids(), 0u) << "a body read to its end leaves nothing behind";
}

TEST(HttpService, RefusesBadArgumentsAndAddressesBeforeAnythingIsSent) {
  FakeTransport transport;
  HttpService service(transport, kScope);
  struct Case {
    json args;
    std::string error;
  };
  const Case cases[] = {
      {request("http://api.orlu.example/a"),
       "url not allowed on the configured scope: http://api.orlu.example/a"},
      {request("https://evil.example/a"),
       "url not allowed on the configured scope: https://evil.example/a"},
      {json{{"method", "GET"}}, "invalid fetch arguments: url must be a text"},
      {request("https://api.orlu.example/a", "TRACE"),
       "invalid fetch arguments: method TRACE is not allowed"},
      {request("https://api.orlu.example/a", "GE T"), "invalid fetch arguments: bad method GE T"},
      {json{{"method", "GET"}, {"url", "https://api.orlu.example/a"}, {"body", "x"}},
       "invalid fetch arguments: a GET request cannot have a body"},
      {json{{"method", "POST"},
            {"url", "https://api.orlu.example/a"},
            {"headers", json::parse(R"([["X-A", "1\r\nHost: evil"]])")}},
       "invalid fetch arguments: header X-A holds a line break"},
      {json{{"method", "POST"}, {"url", "https://api.orlu.example/a"}, {"headers", "x"}},
       "invalid fetch arguments: headers must be a list of [name, value]"},
      {json{{"method", "GET"}, {"url", "https://api.orlu.example/a"}, {"timeoutMs", -1}},
       "invalid fetch arguments: timeoutMs must be a number of milliseconds"},
  };
  for (const auto& c : cases) {
    auto answer = service.fetch(c.args);
    ASSERT_FALSE(answer.ok()) << c.args;
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_TRUE(transport.hops().empty());
  EXPECT_EQ(service.open_ids(), 0u);
}

TEST(HttpService, AnswersUnknownIdsAndRepeatsWithErrorsAndCancelsHarmlessly) {
  FakeTransport transport;
  transport.answer("https://api.orlu.example/a", ScriptedAnswer{200, {}, "x", ""});
  HttpService service(transport, kScope);

  AnswerBox unknown;
  service.fetch_send({{"rid", 99}}, unknown.completion());
  EXPECT_EQ(unknown.get().error(), "no request with id 99");
  AnswerBox no_body;
  service.fetch_read_body({{"rid", 99}}, no_body.completion());
  EXPECT_EQ(no_body.get().error(), "no body with id 99");
  AnswerBox bad_id;
  service.fetch_send({{"rid", "7"}}, bad_id.completion());
  EXPECT_EQ(bad_id.get().error(), "invalid arguments: rid must be a request id");
  EXPECT_TRUE(service.fetch_cancel({{"rid", 99}}).ok()) << "a late cancel is harmless";

  // Cancelled before it was sent: nothing goes out and the id is gone.
  auto cancelled = service.fetch(request("https://api.orlu.example/a"));
  ASSERT_TRUE(service.fetch_cancel({{"rid", *cancelled}}).ok());
  AnswerBox after_cancel;
  service.fetch_send({{"rid", *cancelled}}, after_cancel.completion());
  EXPECT_FALSE(after_cancel.get().ok());
  EXPECT_TRUE(transport.hops().empty());

  auto rid = service.fetch(request("https://api.orlu.example/a"));
  AnswerBox first;
  service.fetch_send({{"rid", *rid}}, first.completion());
  AnswerBox second;
  service.fetch_send({{"rid", *rid}}, second.completion());
  EXPECT_EQ(second.get().error(),
            "request " + std::to_string(rid->get<int>()) + " was already sent");
  ASSERT_TRUE(first.get().ok());
}

TEST(HttpService, PassesTransportFailuresOnAndFreesTheRequest) {
  FakeTransport transport;
  transport.answer("https://api.orlu.example/a", ScriptedAnswer{0, {}, "", "Could not connect"});
  HttpService service(transport, kScope);
  auto rid = service.fetch(request("https://api.orlu.example/a"));
  AnswerBox sent;
  service.fetch_send({{"rid", *rid}}, sent.completion());
  auto answer = sent.get();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Could not connect");
  // The worker forgets the request as its last step; a later call joins it.
  AnswerBox again;
  service.fetch_send({{"rid", *rid}}, again.completion());
  EXPECT_FALSE(again.get().ok());
}

}  // namespace
}  // namespace orlu::shell::http
