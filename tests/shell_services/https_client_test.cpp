// The page's HTTP commands over the real curl transport against a local HTTPS server with a
// CA made for this run.
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/curl_http_transport.h"
#include "shell/http/http_service.h"
#include "shell_services/answer_box.h"
#include "shell_services/test_tools.h"
#include "support/base64.h"
#include "testing/temp_dir.h"

namespace orlu::shell::http {
namespace {

using nlohmann::json;
using testing::AnswerBox;
using testing::HttpsTestServer;

// Gives each test a service whose scope is the local server's origin. The helpers walk a request
// through its steps: send goes as far as the head, read_all takes the body from there. A body that
// is neither read to its end nor cancelled keeps its id open.
class HttpsClient : public testing::HttpsServerTest {
 protected:
  void SetUp() override {
    HttpsServerTest::SetUp();
    // A skip in the base only leaves the base's SetUp, so it has to be asked for here before the
    // server and the transport are used.
    if (IsSkipped()) {
      return;
    }
    // The port belongs to the scope and is known only once the server runs, so the service is made
    // here.
    service_ = std::make_unique<HttpService>(
        *transport_, *scope_of_origin("https://127.0.0.1:" + std::to_string(server_->port())));
  }

  std::string url(const std::string& path) const { return server_->url(path); }

  // The 30 seconds are half of what AnswerBox waits, so a stalled exchange ends with the
  // transport's own error before the box gives up.
  static json request(const std::string& target, const char* method = "GET", json body = nullptr,
                      json headers = json::array()) {
    return {{"method", method},
            {"url", target},
            {"headers", headers},
            {"body", body},
            {"timeoutMs", 30000}};
  }

  // A refusal by fetch and a failure of the exchange come back the same way, so a test sees only
  // one result. Success means that the head is here, while the body may still be on its way.
  Result<json> send(const json& args) {
    auto rid = service_->fetch(args);
    if (!rid) {
      return rid;
    }
    AnswerBox sent;
    service_->fetch_send({{"rid", *rid}}, sent.completion());
    return sent.get();
  }

  // Reads a body to its end; counts the pieces.
  Result<std::string> read_all(const json& head, int* pieces = nullptr) {
    std::string body;
    // The count rises only after a piece that was not the last, so the closing answer is not
    // counted: a body that came in one piece and then done gives 1.
    for (int count = 0;; ++count) {
      AnswerBox read;
      service_->fetch_read_body({{"rid", head["bodyRid"]}}, read.completion());
      auto piece = read.get();
      if (!piece) {
        // Wrapped anew because the two results hold different types, a JSON value and a text.
        return Error{piece.error()};
      }
      auto bytes = base64_decode((*piece)["data"].get<std::string>());
      // The bound applies to the decoded bytes; the base64 text is about a third longer.
      EXPECT_LE(bytes->size(), kBodyPieceBytes);
      body += *bytes;
      if ((*piece)["done"]) {
        if (pieces) {
          *pieces = count;
        }
        return body;
      }
    }
  }

  std::unique_ptr<HttpService> service_;
};

// Names are compared exactly, so callers ask in lower case. The first match wins, and the marker
// at the end tells a missing header from an empty one.
std::string header(const json& head, const std::string& name) {
  for (const auto& pair : head["headers"]) {
    if (pair[0] == name) {
      return pair[1];
    }
  }
  return "<none>";
}

TEST_F(HttpsClient, GetsStatusHeadersAndBodyOfAnAllowedAddress) {
  auto head = send(request(url("/hello")));
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ((*head)["status"], 200);
  // An unusual phrase for a 200 shows that the text is the server's own and not looked up from the
  // status.
  EXPECT_EQ((*head)["statusText"], "Fine Thanks");
  EXPECT_EQ((*head)["url"], url("/hello"));
  EXPECT_EQ(header(*head, "retry-after"), "17");
  EXPECT_EQ(header(*head, "x-orlu-test"), "one");
  auto body = read_all(*head);
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, "hello");
  EXPECT_EQ(service_->open_ids(), 0u);
}

// The client port of the connection that `transport` answers "/peer" from.
std::string peer_port(platform::CurlHttpTransport& transport, const std::string& target) {
  // Takes the place of the service, so the exchange runs on the calling thread. Returning true
  // from both callbacks lets it go on to its end.
  struct Collect final : platform::HttpHopHandler {
    std::string body;
    bool on_head(platform::HttpHead) override { return true; }
    bool on_body(std::string_view bytes) override {
      body += bytes;
      return true;
    }
    bool aborted() const override { return false; }
  };
  platform::HttpHop hop;
  hop.url = target;
  Collect collect;
  const Status done = transport.perform(hop, collect);
  EXPECT_TRUE(done.ok()) << done.error();
  // Two empty bodies would compare as the same port, so an empty one fails here.
  EXPECT_FALSE(collect.body.empty());
  return collect.body;
}

// A thread's exchanges with one host share one connection (no new TLS handshake): the second
// request comes from the first one's client port.
TEST_F(HttpsClient, OneThreadsRequestsToOneHostShareAConnection) {
  const std::string first = peer_port(*transport_, url("/peer"));
  EXPECT_EQ(peer_port(*transport_, url("/peer")), first);
  EXPECT_EQ(transport_->kept_handles(), 1u);
}

// Once no exchange has ended for the idle time, the kept handle and its connection are closed;
// the next request makes a new connection and works as the first did.
TEST_F(HttpsClient, AnIdleTransportClosesItsConnectionsAndConnectsAnewLater) {
  // A transport of its own, so the short idle time does not affect the fixture's. It has to be
  // given the test CA too, or it would refuse the server.
  platform::CurlHttpTransport transport(platform::CurlTransportOptions{
      .ca_file = server_->ca_file().string(), .idle_release = std::chrono::milliseconds(50)});
  const std::string first = peer_port(transport, url("/peer"));
  // Waits for the release itself; the limit only ends a run where it never comes.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (transport.kept_handles() != 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stops here if the release never came, because the second request would then just reuse the
  // first connection.
  ASSERT_EQ(transport.kept_handles(), 0u);
  const std::string second = peer_port(transport, url("/peer"));
  EXPECT_NE(second, first);
  EXPECT_EQ(transport.kept_handles(), 1u);
}

// After two exchanges at once, two handles are kept; while requests keep coming one after the
// other, the one they no longer take is closed once idle, the one they use stays.
TEST_F(HttpsClient, AHandleNoLongerTakenIsClosedWhileTheOtherServes) {
  // One second is long beside the 20 ms between the requests below, so the handle in use is taken
  // again well before its idle time is over and only the other one reaches it.
  platform::CurlHttpTransport transport(platform::CurlTransportOptions{
      .ca_file = server_->ca_file().string(), .idle_release = std::chrono::milliseconds(1000)});
  // Each holds its exchange open until both have their answer's head.
  struct Meet final : platform::HttpHopHandler {
    std::latch& both;
    explicit Meet(std::latch& latch) : both(latch) {}
    bool on_head(platform::HttpHead) override {
      // Blocks inside the exchange, so neither can finish and leave its handle for the other to
      // take; the transport needs two.
      both.arrive_and_wait();
      return true;
    }
    bool on_body(std::string_view) override { return true; }
    bool aborted() const override { return false; }
  };
  // The count has to match the number of exchanges: with one more expected, both would wait
  // forever.
  std::latch both(2);
  auto exchange = [&] {
    platform::HttpHop hop;
    hop.url = url("/hello");
    Meet meet(both);
    EXPECT_TRUE(transport.perform(hop, meet).ok());
  };
  // One exchange runs on a new thread and one on this, so that they can overlap.
  std::thread other(exchange);
  exchange();
  other.join();
  ASSERT_EQ(transport.kept_handles(), 2u);
  // Waits for the release itself; the limit only ends a run where it never comes.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A request goes out before each look at the count, which keeps one handle in use. Waiting
  // without requests would let both fall idle.
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    peer_port(transport, url("/peer"));
  } while (transport.kept_handles() != 1 && std::chrono::steady_clock::now() < limit);
  EXPECT_EQ(transport.kept_handles(), 1u);
}

TEST_F(HttpsClient, SendsMethodHeadersAndBody) {
  auto head =
      send(request(url("/echo"), "post", R"({"a":"б"})",
                   json::parse(R"([["Content-Type","application/json"],["X-Orlu-ID","abc"]])")));
  ASSERT_TRUE(head.ok()) << head.error();
  auto echoed = json::parse(*read_all(*head));
  EXPECT_EQ(echoed["method"], "POST");
  EXPECT_EQ(echoed["body"], R"({"a":"б"})");
  EXPECT_EQ(echoed["headers"]["content-type"], "application/json");
  EXPECT_EQ(echoed["headers"]["x-orlu-id"], "abc");
}

TEST_F(HttpsClient, RefusesAddressesOutsideTheScope) {
  const std::string port = std::to_string(server_->port());
  // Each differs from the scope in one part. The wrong port is 1, or 2 should the server itself be
  // on 1, so it can never be the right one.
  const std::string refused[] = {
      "https://localhost:" + port + "/hello",          // another host (same machine)
      "http://127.0.0.1:" + port + "/hello",           // plain http
      "https://user:pw@127.0.0.1:" + port + "/hello",  // user info
      "https://127.0.0.1:" + std::to_string(server_->port() == 1 ? 2 : 1) + "/hello",  // port
      "https://127.0.0.1/hello",  // default port
  };
  for (const auto& target : refused) {
    auto answer = service_->fetch(request(target));
    ASSERT_FALSE(answer.ok()) << target;
    EXPECT_EQ(answer.error(), "url not allowed on the configured scope: " + target);
  }
}

TEST_F(HttpsClient, TreatsAnUpperCaseHostAsTheSameHost) {
  // The fixture's scope is an IP address, which has no upper or lower case, so this needs a
  // service scoped to a name.
  HttpService by_name(*transport_,
                      *scope_of_origin("https://localhost:" + std::to_string(server_->port())));
  auto rid =
      by_name.fetch(request("https://LocalHost:" + std::to_string(server_->port()) + "/hello"));
  ASSERT_TRUE(rid.ok()) << rid.error();
  AnswerBox sent;
  by_name.fetch_send({{"rid", *rid}}, sent.completion());
  auto head = sent.get();
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ((*head)["url"], "https://localhost:" + std::to_string(server_->port()) + "/hello");
  AnswerBox cancel;
  // The body is not wanted here, so it is cancelled instead of read.
  EXPECT_TRUE(by_name.fetch_cancel_body({{"rid", (*head)["bodyRid"]}}).ok());
}

TEST_F(HttpsClient, FollowsRedirectsOnlyWithinTheScope) {
  const std::string port = std::to_string(server_->port());
  // The target is only a path and is resolved against the server's address. The head names the
  // address that answered, not the one first asked for.
  auto inside = send(request(url("/redirect?status=302&to=%2Fhello")));
  ASSERT_TRUE(inside.ok()) << inside.error();
  EXPECT_EQ((*inside)["url"], url("/hello"));
  EXPECT_EQ(*read_all(*inside), "hello");

  const std::string outside[] = {"https://localhost:" + port + "/hello",
                                 "http://127.0.0.1:" + port + "/hello"};
  for (const auto& target : outside) {
    std::string escaped;
    for (const char c : target) {
      escaped += (c == ':'   ? std::string("%3A")
                  : c == '/' ? std::string("%2F")
                             : std::string(1, c));
    }
    // The first address is within the scope, so fetch accepts it; the refusal comes when the
    // redirect is met and names the target.
    auto answer = send(request(url("/redirect?status=307&to=" + escaped)));
    ASSERT_FALSE(answer.ok()) << target;
    EXPECT_EQ(answer.error(), "url not allowed on the configured scope: " + target);
  }
  EXPECT_EQ(service_->open_ids(), 0u);
}

TEST_F(HttpsClient, ReadsALargeBodyInBoundedPieces) {
  auto head = send(request(url("/chunks?count=40&size=50000")));
  ASSERT_TRUE(head.ok()) << head.error();
  int pieces = 0;
  auto body = read_all(*head, &pieces);
  ASSERT_TRUE(body.ok()) << body.error();
  // 40 chunks of 50000 bytes make 2000000.
  ASSERT_EQ(body->size(), 2000000u);
  // A piece holds at most kBodyPieceBytes, so there cannot be fewer than this; the network may
  // split the body further, so there is no upper limit.
  EXPECT_GE(pieces, static_cast<int>(2000000 / kBodyPieceBytes));
  // Chunk i is filled with one letter, a to z and then from a again, so chunk 26 holds a. Checking
  // both ends of each chunk shows bytes lost, doubled or moved between pieces.
  for (std::size_t i = 0; i < 40; ++i) {
    ASSERT_EQ((*body)[i * 50000], static_cast<char>('a' + i % 26)) << i;
    ASSERT_EQ((*body)[i * 50000 + 49999], static_cast<char>('a' + i % 26)) << i;
  }
}

TEST_F(HttpsClient, CancelRejectsAWaitingSendAndAWaitingRead) {
  auto rid = service_->fetch(request(url("/stall-head")));
  AnswerBox sent;
  service_->fetch_send({{"rid", *rid}}, sent.completion());
  // The cancel does not wait for the exchange to begin. It may meet the request still in line or
  // already at the server, and the answer has to be the same.
  ASSERT_TRUE(service_->fetch_cancel({{"rid", *rid}}).ok());
  auto cancelled = sent.get();
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error(), "request cancelled");

  auto head = send(request(url("/stall-body")));
  ASSERT_TRUE(head.ok()) << head.error();
  AnswerBox first;
  service_->fetch_read_body({{"rid", (*head)["bodyRid"]}}, first.completion());
  auto start = first.get();
  ASSERT_TRUE(start.ok()) << start.error();
  EXPECT_EQ(*base64_decode((*start)["data"].get<std::string>()), "start");
  AnswerBox waiting;
  // The server sends nothing after "start", so this read has no data to return and only the cancel
  // below can answer it.
  service_->fetch_read_body({{"rid", (*head)["bodyRid"]}}, waiting.completion());
  ASSERT_TRUE(service_->fetch_cancel_body({{"rid", (*head)["bodyRid"]}}).ok());
  auto read = waiting.get();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "request cancelled");
  EXPECT_EQ(service_->open_ids(), 0u);
}

TEST_F(HttpsClient, RefusesAServerItCannotVerify) {
  // Default options name no CA, so the system's certificates apply, and the CA made for this run
  // is not among them.
  platform::CurlHttpTransport system_store(platform::CurlTransportOptions{});
  HttpService strict(system_store,
                     *scope_of_origin("https://127.0.0.1:" + std::to_string(server_->port())));
  auto rid = strict.fetch(request(url("/hello")));
  AnswerBox sent;
  strict.fetch_send({{"rid", *rid}}, sent.completion());
  auto answer = sent.get();
  ASSERT_FALSE(answer.ok());
  // Only one word is looked for, since the rest of the message comes from the TLS library and can
  // differ.
  EXPECT_NE(answer.error().find("certificate"), std::string::npos) << answer.error();
}

// With no CA bundle named, the transport trusts a folder of certificates named by subject hash
// (the system's, /etc/ssl/certs, in the program) and nothing else.
TEST_F(HttpsClient, TrustsTheCertificatesOfItsCaFolderWhenNoBundleIsNamed) {
  struct Case {
    const char* name;
    bool holds_the_servers_ca;
  };
  for (const Case& folder_case : {Case{"holding the server's CA", true}, Case{"empty", false}}) {
    SCOPED_TRACE(folder_case.name);
    const orlu::testing::TempDir folder;
    if (folder_case.holds_the_servers_ca) {
      std::filesystem::copy_file(server_->ca_file(), folder.path() / "test-ca.pem");
      // The copy alone is not enough: OpenSSL finds a certificate in a folder by a name made from
      // its subject hash, and rehash creates those links.
      ASSERT_TRUE(orlu::testing::run_command("openssl rehash " +
                                             orlu::testing::shell_quote(folder.path().string())));
    }
    platform::CurlTransportOptions options;
    // No bundle is named, so the folder decides. The empty one shows that the success of the other
    // round comes from the copied certificate.
    options.ca_directory = folder.path().string();
    platform::CurlHttpTransport folder_only(options);
    HttpService client(folder_only,
                       *scope_of_origin("https://127.0.0.1:" + std::to_string(server_->port())));
    auto rid = client.fetch(request(url("/hello")));
    ASSERT_TRUE(rid.ok()) << rid.error();
    AnswerBox sent;
    client.fetch_send({{"rid", *rid}}, sent.completion());
    auto answer = sent.get();
    if (folder_case.holds_the_servers_ca) {
      ASSERT_TRUE(answer.ok()) << answer.error();
      EXPECT_EQ((*answer)["status"], 200);
    } else {
      ASSERT_FALSE(answer.ok());
      EXPECT_NE(answer.error().find("certificate"), std::string::npos) << answer.error();
    }
  }
}

TEST_F(HttpsClient, EndsARequestThatOutlastsItsTimeOut) {
  json args = request(url("/stall-head"));
  // Replaces the usual 30 seconds. The server never sends a head, so only this limit can end the
  // request.
  args["timeoutMs"] = 300;
  auto answer = send(args);
  ASSERT_FALSE(answer.ok());
  EXPECT_NE(answer.error().find("Timeout"), std::string::npos) << answer.error();
}

}  // namespace
}  // namespace orlu::shell::http
