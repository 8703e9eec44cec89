// The receiver on real loopback sockets, always on a free port chosen by the system.
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "local_gsi/receiver.h"
#include "platform/tcp.h"
#include "testing/fake_clock.h"
#include "testing/system_call_wait.h"

namespace orlu::local_gsi {
namespace {

using namespace std::chrono_literals;

// Connections time out on the real monotonic clock.
const orlu::testing::FakeClock kClock(1'700'000'000'000,
                                      orlu::testing::FakeClock::SteadyReadings::real);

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

// Options under which no client is ever given up on by time: only the table's bound drops one.
GsiReceiverOptions patient() {
  GsiReceiverOptions options = free_port();
  options.read_timeout = std::chrono::hours(1);
  options.connection_deadline = std::chrono::hours(1);
  return options;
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
  LocalGsiReceiver receiver(patient(), kClock);
  EXPECT_EQ(get_local_gsi_snapshot_text(receiver), std::nullopt);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  EXPECT_NE(receiver.bound_port(), 0);

  EXPECT_EQ(round_trip(receiver, post(R"({"player":{"steamid":"1"}})")), k204);
  EXPECT_EQ(get_local_gsi_snapshot_text(receiver),
            R"({"received_at_ms":1700000000000,"payload":{"player":{"steamid":"1"}}})");

  EXPECT_EQ(round_trip(receiver, "GET /gsi/ HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(round_trip(receiver, post(R"({"later":true})")), k204);
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload, nlohmann::json::parse(R"({"later":true})"));
}

TEST(ReceiverSocket, EachStoredPostIsToldBeforeItsAnswer) {
  GsiReceiverOptions options = free_port();
  std::atomic<int> stored{0};
  options.on_stored_post = [&stored] { ++stored; };
  LocalGsiReceiver receiver(options, kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  const std::pair<std::string, int> posts[] = {{post(R"({"a":1})"), 1},
                                               {post("[1]"), 1},
                                               {"GET /gsi/ HTTP/1.1\r\n\r\n", 1},
                                               {post("{}"), 2}};
  for (const auto& [request, told] : posts) {
    (void)round_trip(receiver, request);
    EXPECT_EQ(stored.load(), told) << request;
  }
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
  EXPECT_EQ(get_local_gsi_snapshot_text(receiver), std::nullopt);
}

// Waits until the receiver's thread sits in one of `calls`: in accept while no connection is
// open, in poll while one is.
bool until_receiver_waits_in(const std::vector<long>& calls) {
  return orlu::testing::until_in_system_call(
      [] { return orlu::testing::threads_named("orlu-local-gsi"); }, calls);
}

// Whether the port can be listened on again: the receiver's listener is closed.
bool port_is_free(std::uint16_t port) {
  return platform::listen_on_loopback(port).ok();
}

TEST(ReceiverSocket, StopEndsTheWaitForTheFirstConnection) {
  // With no connection open the loop waits in accept, which nothing but a connection or the
  // stop can end: returning from the destructor shows the stop reached it.
  auto receiver = std::make_unique<LocalGsiReceiver>(patient(), kClock);
  ASSERT_TRUE(start_gsi_receiver(*receiver).ok());
  const std::uint16_t port = receiver->bound_port();
  ASSERT_TRUE(until_receiver_waits_in({SYS_accept4}));
  receiver.reset();
  EXPECT_TRUE(port_is_free(port));
}

TEST(ReceiverSocket, StopEndsTheLoopWhileConnectionsAreOpen) {
  // After a post (its connection gone, the loop back in accept), with a silent connection
  // taken and waited on with no time-out worth the name: only the stop ends that wait.
  auto receiver = std::make_unique<LocalGsiReceiver>(patient(), kClock);
  ASSERT_TRUE(start_gsi_receiver(*receiver).ok());
  const std::uint16_t port = receiver->bound_port();
  EXPECT_EQ(round_trip(*receiver, post("{}")), k204);
  platform::TcpConnection idle = connect(*receiver);
  ASSERT_TRUE(until_receiver_waits_in(orlu::testing::poll_calls()));
  receiver.reset();
  EXPECT_TRUE(port_is_free(port));
  // The silent client's connection was closed with the loop.
  EXPECT_EQ(read_all(idle), "");
}

TEST(ReceiverSocket, PostsAreAnsweredBesideASilentClientAndOnceItHasGone) {
  LocalGsiReceiver receiver(patient(), kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  platform::TcpConnection silent = connect(receiver);
  // Taken and waited on beside the listener.
  ASSERT_TRUE(until_receiver_waits_in(orlu::testing::poll_calls()));
  EXPECT_EQ(round_trip(receiver, post(R"({"beside":1})")), k204);
  // Gone with nothing sent: answered, and the loop is back in accept with none open.
  silent.close();
  ASSERT_TRUE(until_receiver_waits_in({SYS_accept4}));
  EXPECT_EQ(round_trip(receiver, post(R"({"after":1})")), k204);
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload, nlohmann::json::parse(R"({"after":1})"));
}

TEST(ReceiverSocket, IdleConnectionsDoNotHoldThePostsBack) {
  // 200 clients that connect and say nothing, and would be waited for an hour each.
  LocalGsiReceiver receiver(patient(), kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  std::vector<platform::TcpConnection> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(connect(receiver));
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(round_trip(receiver, post(R"({"tick":)" + std::to_string(i) + "}")), k204);
  }
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload, nlohmann::json::parse(R"({"tick":9})"));
}

TEST(ReceiverSocket, SlowClientsDoNotHoldThePostsBack) {
  LocalGsiReceiver receiver(patient(), kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  const std::string slow_request = post(R"({"slow":true})");
  std::vector<platform::TcpConnection> slow;
  for (int i = 0; i < 3; ++i) {
    slow.push_back(connect(receiver));
    ASSERT_TRUE(slow.back().write_all(slow_request.substr(0, 20)).ok());
  }
  EXPECT_EQ(round_trip(receiver, post(R"({"game":1})")), k204);
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload, nlohmann::json::parse(R"({"game":1})"));
  // The slow ones are still being read, and end well.
  for (platform::TcpConnection& connection : slow) {
    ASSERT_TRUE(connection.write_all(slow_request.substr(20)).ok());
    EXPECT_EQ(read_all(connection), k204);
  }
}

// Connections established with the receiver's listener that it has not taken yet, from the
// system's table of loopback sockets (a listening socket's receive-queue field is that count).
std::optional<unsigned> waiting_in_listen_queue(std::uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  char local[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues;
    fields >> slot >> address >> remote >> state >> queues;
    if (address == local && state == "0A" && queues.size() == 17) {
      return static_cast<unsigned>(std::stoul(queues.substr(9), nullptr, 16));
    }
  }
  return std::nullopt;
}

// Waits (with a far safety bound) until `count` connections wait in the listener's queue.
bool until_waiting_in_listen_queue(std::uint16_t port, unsigned count) {
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (waiting_in_listen_queue(port) != count) {
    if (std::chrono::steady_clock::now() > give_up) {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(ReceiverSocket, FullTableDropsTheConnectionSilentLongest) {
  GsiReceiverOptions options = patient();
  options.max_connections = 2;
  options.drop_grace = 0ms;
  LocalGsiReceiver receiver(options, kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  platform::TcpConnection first = connect(receiver);
  platform::TcpConnection second = connect(receiver);
  // The third, silent too, makes room by answering the first as if its time had run out.
  platform::TcpConnection third = connect(receiver);
  EXPECT_EQ(read_all(first), k400);
  ASSERT_TRUE(second.write_all(post(R"({"second":2})")).ok());
  EXPECT_EQ(read_all(second), k204);
  ASSERT_TRUE(third.write_all(post(R"({"third":3})")).ok());
  EXPECT_EQ(read_all(third), k204);
}

TEST(ReceiverSocket, ConnectionsWithinTheirGraceAreNotDroppedForNewOnes) {
  // The game has connected and not sent yet when others crowd in: until a connection has been
  // silent for the grace, new ones wait in the system's queue, their requests with them, and
  // are taken once a place frees.
  GsiReceiverOptions options = patient();
  options.max_connections = 2;
  options.drop_grace = std::chrono::hours(1);
  LocalGsiReceiver receiver(options, kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  platform::TcpConnection game = connect(receiver);
  platform::TcpConnection other = connect(receiver);
  platform::TcpConnection newcomer = connect(receiver);
  ASSERT_TRUE(newcomer.write_all(post(R"({"newcomer":1})")).ok());
  ASSERT_TRUE(until_waiting_in_listen_queue(receiver.bound_port(), 1));

  ASSERT_TRUE(game.write_all(post(R"({"game":1})")).ok());
  EXPECT_EQ(read_all(game), k204);
  EXPECT_EQ(read_all(newcomer), k204);
  ASSERT_TRUE(other.write_all(post(R"({"other":1})")).ok());
  EXPECT_EQ(read_all(other), k204);
}

TEST(ReceiverSocket, ClientsTricklingBytesKeepNoPlaceFromNewcomersOrPosts) {
  // A full table of clients that each sent a byte, under a grace no test waits out: a trickling
  // newcomer makes the one heard from the longest ago go, and a post is still taken and answered.
  GsiReceiverOptions options = patient();
  options.max_connections = 2;
  options.drop_grace = std::chrono::hours(1);
  LocalGsiReceiver receiver(options, kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  const std::string request = post(R"({"late":1})");
  const auto trickling = [&] {
    platform::TcpConnection connection = connect(receiver);
    EXPECT_TRUE(connection.write_all(request.substr(0, 1)).ok());
    return connection;
  };
  platform::TcpConnection first = trickling();
  // Taken after the receiver has read the byte sent before it connected.
  EXPECT_EQ(round_trip(receiver, post(R"({"game":1})")), k204);
  platform::TcpConnection second = trickling();
  // The second one's byte is read before the newcomer is taken, as it came first.
  platform::TcpConnection third = trickling();
  EXPECT_EQ(read_all(first), k400);
  ASSERT_TRUE(second.write_all(request.substr(1)).ok());
  EXPECT_EQ(read_all(second), k204);

  platform::TcpConnection fourth = trickling();
  EXPECT_EQ(round_trip(receiver, post(R"({"game":2})")), k204);
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload, nlohmann::json::parse(R"({"game":2})"));
}

TEST(ReceiverSocket, OnlyTheLoopbackHostOfItsOwnPortMayPost) {
  LocalGsiReceiver receiver(patient(), kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  const std::string port = std::to_string(receiver.bound_port());
  const std::string other_port = std::to_string(receiver.bound_port() + 1);
  const std::string k403 =
      "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  const auto request = [](const std::string& header_line, std::string_view body) {
    return "POST /gsi/ HTTP/1.1\r\n" + header_line +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  };
  EXPECT_EQ(round_trip(receiver, request("Host: 127.0.0.1:" + port, R"({"ok":1})")), k204);
  EXPECT_EQ(round_trip(receiver, request("Host: 127.0.0.1:" + other_port, R"({"x":1})")), k403);
  EXPECT_EQ(
      round_trip(receiver, request("Host: 127.0.0.1:" + port + "\r\nOrigin: http://evil.example",
                                   R"({"x":2})")),
      k403);
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload, nlohmann::json::parse(R"({"ok":1})"));
}

TEST(ReceiverSocket, PoisonedWorkerSlotFailsTheStartAndTheLoopRunsOn) {
  LocalGsiReceiver receiver(patient(), kClock);
  receiver.worker_slot_for_test().poison_for_test();
  const Status started = start_gsi_receiver(receiver);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "GSI worker unavailable");
  EXPECT_EQ(round_trip(receiver, post("{}")), k204);
}

TEST(ReceiverSocket, ClientsThatLeaveEarlyDoNotStopTheReceiver) {
  LocalGsiReceiver receiver(patient(), kClock);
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
  LocalGsiReceiver receiver(patient(), kClock);
  ASSERT_TRUE(start_gsi_receiver(receiver).ok());
  const std::string body = "{\"k\":\"" + std::string(262144 - 8, 'x') + "\"}";
  EXPECT_EQ(round_trip(receiver, post(body)), k204);
  EXPECT_EQ(read_gsi_snapshot(receiver)->payload["k"].get<std::string>().size(), 262136u);
}

}  // namespace
}  // namespace orlu::local_gsi
