/*
 * Tests three layers of the receiver: serving one HTTP request, keeping the snapshot it carried,
 * and the time arithmetic for open connections. Request tests build raw HTTP text with post, pass
 * it through serve as one chunk, then check the returned status and the store under a fake clock.
 * Store tests skip the HTTP step and hand over PostedJson directly, which lets them present text
 * that cannot be read. Connection tests are computations on time points alone, without sockets or
 * sleeping.
 */
#include "local_gsi/receiver.h"

#include <gtest/gtest.h>

#include <vector>

#include "local_gsi/gsi_connections.h"
#include "local_gsi/scripted_chunks.h"
#include "testing/fake_clock.h"

namespace orlu::local_gsi {
namespace {

using orlu::testing::FakeClock;
using testing::ScriptedChunks;

// Content-Length is derived from the body, so a refusal of a request built here comes from the
// JSON and not from its framing; "{}" declares 2.
std::string post(std::string_view body) {
  return "POST /gsi/ HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body);
}

// The source ends with a close by default: once the chunk is used up each read returns 0, so a
// request cut short ends instead of waiting for more.
int serve(std::string request, GsiSnapshotStore& store, const FakeClock& clock) {
  ScriptedChunks source({std::move(request)});
  return serve_gsi_request(source, store, clock);
}

TEST(ServeGsiRequest, StoresTheObjectWithItsArrivalTime) {
  GsiSnapshotStore store;
  FakeClock clock;
  clock.set_unix_millis(1'700'000'000'123);
  EXPECT_FALSE(store.read().has_value());
  ASSERT_EQ(serve(post("{}"), store, clock), 204);
  // Comparing the optional with a plain snapshot is false when nothing is stored, so this checks
  // presence as well as the time and the object.
  EXPECT_EQ(store.read(), (GsiSnapshot{1'700'000'000'123, nlohmann::json::object()}));
}

TEST(ServeGsiRequest, RefusedPostsKeepThePreviousSnapshot) {
  GsiSnapshotStore store;
  FakeClock clock;
  clock.set_unix_millis(1000);
  ASSERT_EQ(serve(post(R"({"map":{"matchid":"7"}})"), store, clock), 204);
  const auto before = store.read();
  // The clock moves on between the posts, so a refused one that touched nothing but the arrival
  // time would still show, as 2000 instead of 1000.
  clock.set_unix_millis(2000);
  // In turn: valid JSON that is not an object, JSON cut short, a method other than POST, and a
  // body of 2 bytes where 9 were declared before the close.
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
  // A clock set before 1970 does not make the post fail: it is answered 204 and its negative time
  // is stored as 0.
  clock.set_unix_millis(-5000);
  ASSERT_EQ(serve(post("{}"), store, clock), 204);
  EXPECT_EQ(store.read()->received_at_ms, 0u);
}

TEST(ServeGsiRequest, PoisonedStoreStillAnswers204AndReadsAsNothing) {
  GsiSnapshotStore store;
  FakeClock clock;
  ASSERT_EQ(serve(post("{}"), store, clock), 204);
  // One post succeeds first, so the empty read at the end is due to the poisoning and not to a
  // store that was never filled.
  store.poison_for_test();
  EXPECT_EQ(serve(post(R"({"a":1})"), store, clock), 204);
  EXPECT_FALSE(store.read().has_value());
}

TEST(GsiSnapshotJson, WritesKeysInOrderAndPayloadMembersSorted) {
  // The key "a" appears twice and the parser keeps the later value, so "z" and "y" vanish. In the
  // answer received_at_ms stays ahead of payload although sorting would swap them; only the
  // payload's own members are sorted.
  GsiSnapshot snapshot{42, nlohmann::json::parse(R"({"b":1,"a":{"z":1,"y":2},"a":{"d":[3,1]}})")};
  EXPECT_EQ(gsi_snapshot_json(snapshot).dump(),
            R"({"received_at_ms":42,"payload":{"a":{"d":[3,1]},"b":1}})");
}

TEST(ServeGsiRequest, NumbersOutOfRangeAreRefusedAndTheSnapshotStaysReadable) {
  GsiSnapshotStore store;
  FakeClock clock;
  clock.set_unix_millis(1000);
  ASSERT_EQ(serve(post(R"({"good":1})"), store, clock), 204);
  clock.set_unix_millis(2000);
  // Both are well-formed JSON, but 1e400 and an integer of 400 digits lie beyond the largest
  // double, about 1.8e308.
  for (const std::string& body :
       {std::string(R"({"a":1e400})"), "{\"a\":" + std::string(400, '7') + "}"}) {
    EXPECT_EQ(serve(post(body), store, clock), 400) << body;
    EXPECT_EQ(store.read(), (GsiSnapshot{1000, nlohmann::json::parse(R"({"good":1})")})) << body;
  }
}

// A text the store cannot read, handed over as if checked.
PostedJson unchecked(std::string text) {
  // The length is taken before the move, because the order in which arguments are evaluated is not
  // fixed and the text might already be empty by then. Offset 0 and this length cover the whole
  // text.
  const std::size_t length = text.size();
  return PostedJson(std::move(text), 0, length);
}

TEST(GsiSnapshotStore, UnreadableTextNeverReplacesAReadableOne) {
  GsiSnapshotStore store;
  EXPECT_TRUE(store.replace(5, unchecked(R"({"b":2,"a":1})")));
  EXPECT_EQ(store.read_text(), R"({"received_at_ms":5,"payload":{"a":1,"b":2}})");
  // A true result does not promise that the text was readable: the next read still answers with
  // time 5 and its payload.
  EXPECT_TRUE(store.replace(6, unchecked(R"({"a":1e400})")));
  EXPECT_EQ(store.read_text(), R"({"received_at_ms":5,"payload":{"a":1,"b":2}})");
  // The unreadable text leaves nothing behind that blocks later ones, so a readable snapshot takes
  // over as usual.
  EXPECT_TRUE(store.replace(7, unchecked(R"({"c":3})")));
  EXPECT_EQ(store.read_text(), R"({"received_at_ms":7,"payload":{"c":3}})");
}

TEST(GsiSnapshotStore, HandsOnTheBufferOfAReplacedSnapshotOnce) {
  GsiSnapshotStore store;
  EXPECT_EQ(store.take_spare_buffer(), "");
  ASSERT_TRUE(store.replace(1, unchecked(R"({"a":1})")));
  EXPECT_EQ(store.take_spare_buffer(), "");  // the stored snapshot's is still in use
  // This second replace puts {"a":1} out of use, and its buffer becomes the spare. The buffer
  // comes with its old contents, so whoever takes it must not expect it to be empty.
  ASSERT_TRUE(store.replace(2, unchecked(R"({"b":2})")));
  EXPECT_EQ(store.take_spare_buffer(), R"({"a":1})");
  EXPECT_EQ(store.take_spare_buffer(), "");
  EXPECT_EQ(store.read_text(), R"({"received_at_ms":2,"payload":{"b":2}})");
}

TEST(GsiSnapshotStore, AnswerTextIsTheSnapshotJsonForm) {
  GsiSnapshotStore store;
  EXPECT_FALSE(store.read_text().has_value());
  // The payload is written in forms that change when parsed and dumped: unsorted keys, a repeated
  // "a", 2.50 for 2.5, and an escaped letter. Handing back the posted text unchanged would
  // therefore fail the comparison.
  const std::string payload = R"({"z":{"b":[1,2.50,-0,1E5],"a":"\u00e9\n"},"a":null,"a":true})";
  ASSERT_TRUE(store.replace(1'700'000'000'123, unchecked(payload)));
  const GsiSnapshot expected{1'700'000'000'123, nlohmann::json::parse(payload)};
  EXPECT_EQ(store.read_text(), gsi_snapshot_json(expected).dump());
  EXPECT_EQ(store.read(), expected);
}

TEST(GsiConnections, DeadlineIsTheReadTimeOutCutAtTheWholeLimit) {
  using std::chrono::milliseconds;
  const SteadyTime start{};
  const GsiConnectionLimits limits{milliseconds(2000), milliseconds(5000)};
  // Far from the connection's end: the read time-out; near it: the connection's end.
  EXPECT_EQ(gsi_connection_deadline({start, start}, limits), start + milliseconds(2000));
  // Last input at 1000 plus the 2000 time-out gives 3000, still under the whole limit of 5000. In
  // the next case 4000 + 2000 would be 6000, so the limit cuts it to 5000.
  EXPECT_EQ(gsi_connection_deadline({start, start + milliseconds(1000)}, limits),
            start + milliseconds(3000));
  EXPECT_EQ(gsi_connection_deadline({start, start + milliseconds(4000)}, limits),
            start + milliseconds(5000));
}

TEST(GsiConnections, IdleLoopHasNoDeadlineToWakeFor) {
  using std::chrono::milliseconds;
  const SteadyTime start{};
  const GsiConnectionLimits limits{milliseconds(2000), milliseconds(5000)};
  EXPECT_EQ(earliest_connection_deadline({}, limits), std::nullopt);
  // The three deadlines are 2900, 2300 and 2700 ms. The earliest sits in the middle, so taking
  // just the first or last entry would fail.
  const GsiConnectionTimes open[] = {{start, start + milliseconds(900)},
                                     {start + milliseconds(100), start + milliseconds(300)},
                                     {start + milliseconds(200), start + milliseconds(700)}};
  EXPECT_EQ(earliest_connection_deadline(open, limits), start + milliseconds(2300));
}

TEST(GsiConnections, WaitIsWhatIsLeftBeforeTheDeadlineRoundedUp) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  const SteadyTime now{};
  EXPECT_EQ(wait_before(std::nullopt, now), std::nullopt);
  EXPECT_EQ(wait_before(now + milliseconds(1500), now), milliseconds(1500));
  // Rounded down, one microsecond would become a wait of 0 and the loop would spin until the
  // deadline had really passed.
  EXPECT_EQ(wait_before(now + microseconds(1), now), milliseconds(1));
  EXPECT_EQ(wait_before(now, now), milliseconds(0));
  EXPECT_EQ(wait_before(now - milliseconds(5), now), milliseconds(0));
}

TEST(GsiConnections, DropsTheOneSilentLongestOfThoseThatSentOrOutlivedTheirGrace) {
  using std::chrono::milliseconds;
  const SteadyTime start{};
  const auto at = [&](int ms) { return start + milliseconds(ms); };
  const GsiConnectionLimits limits{milliseconds(2000), milliseconds(5000), milliseconds(250)};
  // Two clients trickling bytes, one silent since 300 and one silent since 500.
  const GsiConnectionTimes open[] = {{at(0), at(520), true},
                                     {at(100), at(400), true},
                                     {at(500), at(500), false},
                                     {at(300), at(300), false}};
  // The tricklers may go at once; the silent ones after their grace from their opening.
  EXPECT_EQ(earliest_drop_moment(open, limits), at(0));
  // Before 550 only the two tricklers may go, and index 1, last heard at 400, has been silent
  // longer than index 0 at 520. At 550 the grace of index 3 ends (300 + 250), and its silence
  // since 300 is the longest.
  const struct {
    int now_ms;
    std::optional<std::size_t> dropped;
  } cases[] = {{520, 1u}, {549, 1u}, {550, 3u}, {5000, 3u}};
  for (const auto& c : cases) {
    EXPECT_EQ(connection_to_drop(open, at(c.now_ms), limits), c.dropped)
        << "at " << c.now_ms << " ms";
  }
  EXPECT_EQ(connection_to_drop({}, start, limits), std::nullopt);
  EXPECT_EQ(earliest_drop_moment({}, limits), std::nullopt);
}

TEST(GsiConnections, ConnectionsThatSentNothingAreKeptForTheirGrace) {
  using std::chrono::milliseconds;
  const SteadyTime start{};
  const auto at = [&](int ms) { return start + milliseconds(ms); };
  const GsiConnectionLimits limits{milliseconds(2000), milliseconds(5000), milliseconds(250)};
  // The game's connection, accepted before its request came, among others just as silent.
  const GsiConnectionTimes open[] = {{at(200), at(200), false}, {at(100), at(100), false}};
  EXPECT_EQ(earliest_drop_moment(open, limits), at(350));
  // The graces end at 450 and 350, so one millisecond before 350 nobody may be dropped; the end of
  // the grace itself already counts.
  EXPECT_EQ(connection_to_drop(open, at(349), limits), std::nullopt);
  EXPECT_EQ(connection_to_drop(open, at(350), limits), 1u);
}

TEST(GsiConnections, ClientsTricklingBytesKeepNoPlaceHoweverOftenTheySend) {
  using std::chrono::milliseconds;
  const SteadyTime start{};
  const GsiConnectionLimits limits{milliseconds(2000), milliseconds(5000), milliseconds(250)};
  // A full table of clients each sending a byte every 200 ms, the first at 1000 ms: at 1200 ms
  // every one was heard within the last 200 ms, and the one heard first goes.
  std::vector<GsiConnectionTimes> open;
  for (int i = 0; i < 256; ++i) {
    // The division is in whole milliseconds: entries 0 and 1 are both heard at 1000, entry 2 at
    // 1001 and entry 255 at 1199. The first choice below is thus a tie, which goes to entry 0.
    const SteadyTime heard = start + milliseconds(1000) + milliseconds(200) * i / 256;
    open.push_back({start + milliseconds(i), heard, true});
  }
  EXPECT_EQ(connection_to_drop(open, start + milliseconds(1200), limits), 0u);
  // Fresh input moves entry 0 from longest silent to most recent, leaving entry 1 alone at 1000 as
  // the next to go.
  open[0].last_input = start + milliseconds(1200);
  EXPECT_EQ(connection_to_drop(open, start + milliseconds(1200), limits), 1u);
}

}  // namespace
}  // namespace orlu::local_gsi
