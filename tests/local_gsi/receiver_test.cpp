#include "local_gsi/receiver.h"

#include <gtest/gtest.h>

#include "local_gsi/scripted_chunks.h"

namespace orlu::local_gsi {
namespace {

using testing::ScriptedChunks;

class FakeClock final : public platform::Clock {
 public:
  std::int64_t millis = 0;
  std::int64_t unix_millis() const override { return millis; }
  std::chrono::steady_clock::time_point steady_now() const override { return {}; }
};

std::string post(std::string_view body) {
  return "POST /gsi/ HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body);
}

int serve(std::string request, GsiSnapshotStore& store, const FakeClock& clock) {
  ScriptedChunks source({std::move(request)});
  return serve_gsi_request(source, store, clock);
}

TEST(ServeGsiRequest, StoresTheObjectWithItsArrivalTime) {
  GsiSnapshotStore store;
  FakeClock clock;
  clock.millis = 1'700'000'000'123;
  EXPECT_FALSE(store.read().has_value());
  ASSERT_EQ(serve(post("{}"), store, clock), 204);
  EXPECT_EQ(store.read(), (GsiSnapshot{1'700'000'000'123, nlohmann::json::object()}));
}

TEST(ServeGsiRequest, RefusedPostsKeepThePreviousSnapshot) {
  GsiSnapshotStore store;
  FakeClock clock;
  clock.millis = 1000;
  ASSERT_EQ(serve(post(R"({"map":{"matchid":"7"}})"), store, clock), 204);
  const auto before = store.read();
  clock.millis = 2000;
  const std::string refused[] = {post("[]"), post("{"), "GET /gsi/ HTTP/1.1\r\n\r\n",
                                 "POST /gsi/ HTTP/1.1\r\nContent-Length: 9\r\n\r\n{}"};
  for (const std::string& request : refused) {
    EXPECT_NE(serve(request, store, clock), 204) << request;
    EXPECT_EQ(store.read(), before) << request;
  }
}

TEST(ServeGsiRequest, ClockBeforeTheEpochStoresZero) {
  GsiSnapshotStore store;
  FakeClock clock;
  clock.millis = -5000;
  ASSERT_EQ(serve(post("{}"), store, clock), 204);
  EXPECT_EQ(store.read()->received_at_ms, 0u);
}

TEST(ServeGsiRequest, PoisonedStoreStillAnswers204AndReadsAsNothing) {
  GsiSnapshotStore store;
  FakeClock clock;
  ASSERT_EQ(serve(post("{}"), store, clock), 204);
  store.poison_for_test();
  EXPECT_EQ(serve(post(R"({"a":1})"), store, clock), 204);
  EXPECT_FALSE(store.read().has_value());
}

TEST(GsiSnapshotJson, WritesKeysInOrderAndPayloadMembersSorted) {
  GsiSnapshot snapshot{42, nlohmann::json::parse(R"({"b":1,"a":{"z":1,"y":2},"a":{"d":[3,1]}})")};
  EXPECT_EQ(gsi_snapshot_json(snapshot).dump(),
            R"({"received_at_ms":42,"payload":{"a":{"d":[3,1]},"b":1}})");
}

TEST(NextReadDeadline, IsCutAtTheConnectionDeadline) {
  using std::chrono::milliseconds;
  const std::chrono::steady_clock::time_point start{};
  const std::chrono::milliseconds timeout{2000};
  // Far from the connection's end: the read time-out; near it: the connection's end.
  EXPECT_EQ(next_read_deadline(start, timeout, start + milliseconds(5000)), start + timeout);
  EXPECT_EQ(next_read_deadline(start + milliseconds(4000), timeout, start + milliseconds(5000)),
            start + milliseconds(5000));
  EXPECT_EQ(next_read_deadline(start + milliseconds(6000), timeout, start + milliseconds(5000)),
            start + milliseconds(5000));
}

}  // namespace
}  // namespace orlu::local_gsi
