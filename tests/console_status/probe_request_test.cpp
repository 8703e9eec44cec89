// Signs that the game may have started: taken at most once a period, and a taken one wakes the
// poll's wait.
#include "console_status/probe_request.h"

#include <gtest/gtest.h>

#include <thread>

#include "console_log_fake_system.h"

namespace orlu::console_status {
namespace {

using namespace std::chrono_literals;
using testing::WatcherFixture;

TEST(ProbeRequest, AFloodOfSignsIsTakenOnceAPeriod) {
  ProbeRequest request(5s);
  const ProbeRequest::TimePoint start{};
  const struct {
    std::chrono::milliseconds at;
    bool taken;
  } signs[] = {{0ms, true},     {100ms, false},  {4999ms, false}, {5000ms, true},
               {5100ms, false}, {9999ms, false}, {12000ms, true}};
  for (const auto& sign : signs) {
    EXPECT_EQ(request.request(start + sign.at), sign.taken) << sign.at.count() << " ms";
  }
  EXPECT_TRUE(request.take());
  EXPECT_FALSE(request.take());  // three taken signs wait as one
}

TEST(ProbeRequest, ATakenSignEndsTheWait) {
  ProbeRequest request;
  // A sign given before the wait is not lost: the wait returns at once.
  ASSERT_TRUE(request.request(ProbeRequest::TimePoint{}));
  request.wait_for(std::chrono::hours(1));
  EXPECT_TRUE(request.take());
  // A sign given during the wait ends it; the hour-long wait would otherwise hold the join.
  std::thread poll([&request] { request.wait_for(std::chrono::hours(1)); });
  ASSERT_TRUE(request.request(ProbeRequest::TimePoint{} + kProbeInterval));
  poll.join();
  EXPECT_TRUE(request.take());
}

TEST(ConsoleWatcherTick, ASignProbesForTheGameAtOnceWhileItIsNotRunning) {
  WatcherFixture f;
  ProbeRequest request(0s);  // every sign taken: the watcher's own rule is under test
  f.host.probe_request = &request;
  f.tick();  // the first probe finds no game
  ASSERT_EQ(f.system.process_searches, 1);
  f.diagnostics.take();

  f.system.start_game(42, 1000);
  f.system.advance(1);
  f.tick();  // without a sign the next probe is 5 s away
  EXPECT_EQ(f.system.process_searches, 1);
  ASSERT_TRUE(request.request(f.system.steady_now()));
  f.tick();
  EXPECT_EQ(f.system.process_searches, 2);
  EXPECT_EQ(f.diagnostics.take(),
            (std::vector<std::string>{"dota_process_detected", "console_log_missing"}));

  // Once the game runs, a sign adds nothing to the quick check's own period.
  f.system.advance(1);
  ASSERT_TRUE(request.request(f.system.steady_now()));
  f.tick();
  EXPECT_EQ(f.system.process_searches, 2);
  EXPECT_EQ(f.system.alive_checks, 0);
  f.system.advance(1);
  f.tick();
  EXPECT_EQ(f.system.alive_checks, 1);
}

}  // namespace
}  // namespace orlu::console_status
