/*
 * Tests the page's HTTP commands against transports that need no network. A request goes through
 * three steps: fetch checks the arguments and gives an id, fetch_send answers with the head and a
 * body id, and fetch_read_body is repeated until a piece says done. One transport answers from a
 * table, the other holds its exchanges so that a test can look at the service while they run.
 * Where a test builds a service, it declares the transport first, so the transport outlives the
 * service. The number of open ids shows whether a finished, failed or cancelled request left
 * anything behind.
 */
#include "shell/http/http_service.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/http/fetch_arguments.h"

#include "shell_services/answer_box.h"
#include "shell_services/fake_transport.h"
#include "support/base64.h"

namespace orlu::shell::http {
namespace {

using nlohmann::json;
using testing::AnswerBox;
using testing::FakeTransport;
using testing::ScriptedAnswer;

// Dereferenced without a check while the program starts, so the origin has to be one that
// scope_of_origin accepts.
const UrlScope kScope = *scope_of_origin("https://api.orlu.example");

// A null body or timeoutMs counts as not given: a GET with these passes, while a GET with a text
// as body is refused below.
json request(const std::string& url, const char* method = "GET") {
  return {{"method", method},
          {"url", url},
          {"headers", json::array()},
          {"body", nullptr},
          {"timeoutMs", nullptr}};
}

TEST(HttpService, RunsARequestFromIdToTheEndOfItsBody) {
  FakeTransport transport;
  // An error status is still an answer: 429 must arrive as a head like any other and not as a
  // failed send.
  transport.answer("https://api.orlu.example/a",
                   ScriptedAnswer{429, {{"retry-after", "17"}}, "slow down", ""});
  HttpService service(transport, kScope);

  // The transport finds its answers by the exact URL, so the upper-case host only gets the 429 if
  // it was lowered before the hop was made.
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
  // The end comes as a piece of its own with empty data, so a reader may add the data before it
  // looks at done. Each read needs a new box, because a promise can be set only once.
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
  // Several cases leave out headers, body or timeoutMs and still get the error about the one bad
  // field, so those fields are optional. The error texts are compared whole.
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
  // The refusals come from fetch itself; the transport saw no hop and no id was given out that
  // someone would have to free.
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
  // The text "7" is not taken for the number 7: it is refused as an argument before any id is
  // looked up, hence another error than for 99.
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
  // The repeat gets a box of its own, and its refusal must not disturb the first send, whose
  // answer is still checked afterwards.
  AnswerBox second;
  service.fetch_send({{"rid", *rid}}, second.completion());
  EXPECT_EQ(second.get().error(),
            "request " + std::to_string(rid->get<int>()) + " was already sent");
  ASSERT_TRUE(first.get().ok());
}

TEST(HttpService, PassesTransportFailuresOnAndFreesTheRequest) {
  FakeTransport transport;
  // A failure text makes the transport return before it hands over a head, so the status is never
  // used and the error has to come out of fetch_send.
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

TEST(HttpService, RefusesAnAnswerLargerThanItsBoundAndFreesTheRequest) {
  // One size sits exactly on the bound and one a byte past it. In pieces of 256 KiB, 8 MiB take 32
  // pieces, so the larger answer breaks the bound with a 33rd piece of one byte.
  for (const std::size_t size : {kMaxAnswerBytes, kMaxAnswerBytes + 1}) {
    SCOPED_TRACE(size);
    FakeTransport transport;
    ScriptedAnswer answer{200, {}, std::string(size, 'x'), ""};
    answer.piece_bytes = 256 * 1024;
    transport.answer("https://api.orlu.example/big", answer);
    HttpService service(transport, kScope);
    auto rid = service.fetch(request("https://api.orlu.example/big"));
    ASSERT_TRUE(rid.ok());
    AnswerBox sent;
    service.fetch_send({{"rid", *rid}}, sent.completion());
    auto head = sent.get();
    // The head is good for both sizes, since it is passed on before the body has come; the excess
    // shows only in a later read.
    ASSERT_TRUE(head.ok()) << head.error();

    std::size_t received = 0;
    // Declared outside the loop because the loop's condition and the checks after it need the last
    // answer. The first read replaces this null before anything looks at it.
    Result<json> piece = json();
    do {
      AnswerBox read;
      service.fetch_read_body({{"rid", (*head)["bodyRid"]}}, read.completion());
      piece = read.get();
      if (piece) {
        received += base64_decode((*piece)["data"].get<std::string>())->size();
      }
    } while (piece && !(*piece)["done"]);
    if (size == kMaxAnswerBytes) {
      ASSERT_TRUE(piece.ok()) << piece.error();
      EXPECT_EQ(received, size);
    } else {
      ASSERT_FALSE(piece.ok());
      EXPECT_EQ(piece.error(), "the answer is larger than 8 MiB");
      // How much was read before the error depends on timing, so only the upper limit is checked.
      EXPECT_LE(received, kMaxAnswerBytes);
    }
    EXPECT_EQ(service.open_ids(), 0u);
  }
}

// Holds every exchange until released (or aborted) and counts how many run at once.
class HoldingTransport final : public platform::HttpTransport {
 public:
  // Both counters change under the mutex, so the peak is exact. An exchange counts as running only
  // while it is held here, not while its handler receives the head.
  Status perform(const platform::HttpHop&, platform::HttpHopHandler& handler) override {
    std::unique_lock lock(mutex_);
    ++running_;
    peak_ = std::max(peak_, running_);
    changed_.notify_all();
    // The handler's abort is polled, as the real transport does.
    while (!released_ && !handler.aborted()) {
      // The wait gives up the mutex, so other exchanges can enter and be counted. Its time limit
      // is what gets an abort noticed, since an abort does not signal changed_.
      changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    --running_;
    // Asked again after the loop, so an exchange that was both released and aborted ends as
    // aborted.
    const bool aborted = handler.aborted();
    // Unlocked first, so the handler's code never runs while this mutex is held.
    lock.unlock();
    if (aborted) {
      return error("aborted");
    }
    handler.on_head(platform::HttpHead{200, "", {}});
    return {};
  }
  // A generous bound only so that a broken test ends instead of hanging.
  void wait_until_running(int count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return running_ >= count; }));
  }
  // The release stays in force: exchanges that begin later pass straight through.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int peak() {
    std::lock_guard lock(mutex_);
    return peak_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int running_ = 0;
  int peak_ = 0;
  bool released_ = false;
};

TEST(HttpService, RunsAtMostABoundedNumberOfExchangesAtOnce) {
  HoldingTransport transport;
  HttpService service(transport, kScope);
  // Three sends more than there are workers, so some have to wait until a worker is free.
  constexpr std::size_t kSends = kMaxHttpWorkers + 3;
  std::vector<AnswerBox> sent(kSends);
  for (AnswerBox& box : sent) {
    auto rid = service.fetch(request("https://api.orlu.example/a"));
    ASSERT_TRUE(rid.ok());
    service.fetch_send({{"rid", *rid}}, box.completion());
  }
  // Releasing earlier could let the first exchanges finish before the last worker had begun, and
  // the peak would then stay below the bound.
  transport.wait_until_running(static_cast<int>(kMaxHttpWorkers));
  transport.release();
  for (AnswerBox& box : sent) {
    auto head = box.get();
    ASSERT_TRUE(head.ok()) << head.error();
    EXPECT_EQ((*head)["status"], 200);
  }
  EXPECT_EQ(transport.peak(), static_cast<int>(kMaxHttpWorkers));
}

// A reload or a navigation of a page ends the requests it made, waiting ones included.
TEST(HttpService, EndsTheRequestsOfAReplacedPageOnly) {
  HoldingTransport transport;
  HttpService service(transport, kScope);
  const platform::UrlCheck check = [](std::string_view url) {
    return check_url_in_scope(kScope, url);
  };
  // One more than the workers can take, so at least one send is still waiting in line when the
  // page is cancelled.
  std::vector<AnswerBox> old_page(kMaxHttpWorkers + 1);
  for (AnswerBox& box : old_page) {
    auto rid = service.fetch(request("https://api.orlu.example/a"), check, "main");
    service.fetch_send({{"rid", *rid}}, box.completion());
  }
  // This one has an id but is never sent; cancelling the page must drop it as well.
  auto unsent = service.fetch(request("https://api.orlu.example/b"), check, "main");
  auto other = service.fetch(request("https://api.orlu.example/c"), check, "other");
  ASSERT_TRUE(unsent.ok() && other.ok());
  transport.wait_until_running(static_cast<int>(kMaxHttpWorkers));

  service.cancel_page("main");
  // Nothing has been released yet, so these answers can only come from the cancelling.
  for (AnswerBox& box : old_page) {
    auto answer = box.get();
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "request cancelled");
  }
  EXPECT_EQ(service.open_ids(), 1u) << "only the other window's request is left";
  AnswerBox gone;
  service.fetch_send({{"rid", *unsent}}, gone.completion());
  EXPECT_EQ(gone.get().error(), "no request with id " + std::to_string(unsent->get<int>()));

  // Without the release the other page's request would be held too, and its box would give up
  // after 60 seconds.
  transport.release();
  AnswerBox still;
  service.fetch_send({{"rid", *other}}, still.completion());
  EXPECT_TRUE(still.get().ok());
}

TEST(FetchArguments, DropsTheForbiddenRequestHeadersAsBrowsersDo) {
  // Twenty of these 24 headers are dropped, whatever the case of their names.
  // X-HTTP-Method-Override depends on its value: trace is dropped, and so is X-Method-Override
  // with CONNECT within a list, while PATCH stays.
  const json headers = json::parse(R"([
    ["Host", "evil.example"], ["content-length", "5"], ["Transfer-Encoding", "chunked"],
    ["Connection", "close"], ["Origin", "https://evil.example"], ["Cookie", "a=1"],
    ["Referer", "https://evil.example/"], ["Keep-Alive", "1"], ["Upgrade", "h2c"],
    ["TE", "trailers"], ["Trailer", "x"], ["Via", "x"], ["Date", "x"], ["Expect", "100-continue"],
    ["Access-Control-Request-Method", "PUT"], ["Sec-Fetch-Mode", "cors"],
    ["Proxy-Authorization", "x"], ["Accept-Encoding", "identity"],
    ["X-HTTP-Method-Override", "trace"], ["X-Method-Override", "GET, CONNECT"],
    ["Accept", "application/json"], ["X-Orlu-ID", "id"], ["X-HTTP-Method-Override", "PATCH"],
    ["Content-Type", "application/json"]
  ])");
  auto hop = read_fetch_arguments({{"method", "POST"},
                                   {"url", "https://api.orlu.example/a"},
                                   {"headers", headers},
                                   {"body", "{}"}});
  ASSERT_TRUE(hop.ok()) << hop.error();
  EXPECT_EQ(hop->headers, (platform::HttpHeaders{{"Accept", "application/json"},
                                                 {"X-Orlu-ID", "id"},
                                                 {"X-HTTP-Method-Override", "PATCH"},
                                                 {"Content-Type", "application/json"}}));
}

}  // namespace
}  // namespace orlu::shell::http
