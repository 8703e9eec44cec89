// The receiver on real loopback sockets, always on a free port chosen by the system.
#include <gtest/gtest.h>

#include <chrono>

#include "local_gsi/receiver.h"
#include "platform/tcp.h"

namespace orlu::local_gsi {
namespace {

using namespace std::chrono_literals;

class FixedClock final : public platform::Clock {
 public:
  std::int64_t unix_millis() const override { return 1'700'000'000'000; }
  std::chrono::steady_clock::time_point steady_now() const override {
    return std::chrono::steady_clock::now();
  }
};

const FixedClock kClock;

GsiReceiverOptions free_port() {
  GsiReceiverOptions options;
  options.port = 0;
  return options;
}

platform::TcpConnection connect(const LocalGsiReceiver& receiver) {
  auto connection = platform::connect_to_loopback(receiver.bound_port(), 10s);
  EXPECT_TRUE(connection.ok()) << connection.error();
  return std::move(connection).value();
}

// Everything the server sends until it closes (a generous bound keeps a broken server from
// hanging the test).
std::string read_all(platform::TcpConnection& connection) {
  std::string got;
  char buffer[512];
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    const Result<std::size_t> n = connection.read(buffer, deadline);
    if (!n || *n == 0) {
      return got;
    }
    got.append(buffer, *n);
  }
}

std::string round_trip(const LocalGsiReceiver& receiver, std::string_view request) {
  platform::TcpConnection connection = connect(receiver);
  EXPECT_TRUE(connection.write_all(request).ok());
  return read_all(connection);
}

std::string post(std::string_view body) {
  return "POST /gsi/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

const std::string k204 =
    "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string k400 =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

TEST(ReceiverSocket, PostThenSnapshot) {
  LocalGsiReceiver receiver(free_port(), kClock);
  EXPECT_TRUE(get_local_gsi_snapshot(receiver).is_null());
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  EXPECT_NE(receiver.bound_port(), 0);

  EXPECT_EQ(round_trip(receiver, post(R"({"player":{"steamid":"1"}})")), k204);
  EXPECT_EQ(get_local_gsi_snapshot(receiver).dump(),
            R"({"received_at_ms":1700000000000,"payload":{"player":{"steamid":"1"}}})");

  EXPECT_EQ(round_trip(receiver, "GET /gsi/ HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(round_trip(receiver, post(R"({"later":true})")), k204);
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload, nlohmann::json::parse(R"({"later":true})"));
}

TEST(ReceiverSocket, BindFailsWhenThePortIsTaken) {
  Result<platform::TcpListener> taken = platform::listen_on_loopback(0);
  ASSERT_TRUE(taken.ok()) << taken.error();
  GsiReceiverOptions options;
  options.port = taken->port();
  LocalGsiReceiver receiver(options, kClock);
  const Status started = start_gsi_receiver(receiver);
  ASSERT_FALSE(started.ok());
  EXPECT_FALSE(started.error().empty());
  EXPECT_TRUE(get_local_gsi_snapshot(receiver).is_null());
}

TEST(ReceiverSocket, StopWakesTheLoopByConnectingToIt) {
  // The loop would look at the stop flag only after an hour: only the waking connection can
  // end it, so returning from the destructor shows the stop joins at once.
  GsiReceiverOptions options = free_port();
  options.stop_check_interval = std::chrono::hours(1);
  auto receiver = std::make_unique<LocalGsiReceiver>(options, kClock);
  ASSERT_TRUE(start_gsi_receiver(*receiver).ok());
  EXPECT_EQ(round_trip(*receiver, post("{}")), k204);
  receiver.reset();
  SUCCEED();
}

TEST(ReceiverSocket, PoisonedWorkerSlotFailsTheStartAndTheLoopRunsOn) {
  LocalGsiReceiver receiver(free_port(), kClock);
  receiver.worker_slot_for_test().poison_for_test();
  const Status started = start_gsi_receiver(receiver);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "GSI worker unavailable");
  EXPECT_EQ(round_trip(receiver, post("{}")), k204);
}

TEST(ReceiverSocket, ClientsThatLeaveEarlyDoNotStopTheReceiver) {
  LocalGsiReceiver receiver(free_port(), kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  for (int i = 0; i < 20; ++i) {
    // Half a header, then gone; and a whole request whose answer nobody reads.
    platform::TcpConnection partial = connect(receiver);
    ASSERT_TRUE(partial.write_all("POST /gsi/ HT").ok());
    partial.close();
    platform::TcpConnection whole = connect(receiver);
    ASSERT_TRUE(whole.write_all(post("{}")).ok());
    whole.close();
  }
  EXPECT_EQ(round_trip(receiver, post(R"({"alive":1})")), k204);
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload, nlohmann::json::parse(R"({"alive":1})"));
}

TEST(ReceiverSocket, SilentClientIsAnsweredAfterTheReadTimeOut) {
  GsiReceiverOptions options = free_port();
  options.read_timeout = 50ms;
  LocalGsiReceiver receiver(options, kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  platform::TcpConnection silent = connect(receiver);
  EXPECT_EQ(read_all(silent), k400);
}

TEST(ReceiverSocket, TricklingClientIsCutAtTheConnectionDeadline) {
  // Reads alone would wait an hour; the connection's own deadline ends it.
  GsiReceiverOptions options = free_port();
  options.read_timeout = std::chrono::hours(1);
  options.connection_deadline = 100ms;
  LocalGsiReceiver receiver(options, kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  platform::TcpConnection slow = connect(receiver);
  ASSERT_TRUE(slow.write_all("P").ok());
  EXPECT_EQ(read_all(slow), k400);
}

TEST(ReceiverSocket, LargestBodyOverLoopback) {
  LocalGsiReceiver receiver(free_port(), kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  const std::string body = "{\"k\":\"" + std::string(262144 - 8, 'x') + "\"}";
  EXPECT_EQ(round_trip(receiver, post(body)), k204);
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload["k"].get<std::string>().size(), 262136u);
}

}  // namespace
}  // namespace orlu::local_gsi
