// Signs that the game may have started: taken at most once a period, and a taken one wakes the
// poll's wait; while the game runs, every post wakes the wait and asks for no probe.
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

TEST(ProbeRequest, WhileTheGameRunsEveryPostWakesThePollWithoutAProbe) {
  ProbeRequest request(5s);
  const ProbeRequest::TimePoint start{};
  request.set_game_running(true);
  for (const auto at : {0ms, 100ms, 200ms}) {
    EXPECT_TRUE(request.request(start + at)) << at.count() << " ms";
  }
  EXPECT_FALSE(request.take());
  // The posts given before the wait end it at once, and are used up by it.
  request.wait_for(std::chrono::hours(1));
  std::thread poll([&request] { request.wait_for(std::chrono::hours(1)); });
  ASSERT_TRUE(request.request(start + 300ms));
  poll.join();
  // Once the game has ended, posts are signs again, taken once a period.
  request.set_game_running(false);
  EXPECT_TRUE(request.request(start + 400ms));
  EXPECT_FALSE(request.request(start + 500ms));
  EXPECT_TRUE(request.take());
}

TEST(ConsoleWatcherTick, ThePassTellsTheRequestWhetherTheGameRuns) {
  WatcherFixture f;
  ProbeRequest request(5s);
  f.host.probe_request = &request;
  f.tick();  // no game yet: posts keep to the period
  ASSERT_TRUE(request.request(f.system.steady_now()));
  EXPECT_FALSE(request.request(f.system.steady_now()));
  f.system.start_game(42, 1000);
  f.tick();  // the taken sign finds the game
  ASSERT_EQ(f.system.process_searches, 2);
  // Running: every post wakes the poll, within the period too, and asks for no probe.
  EXPECT_TRUE(request.request(f.system.steady_now()));
  EXPECT_TRUE(request.request(f.system.steady_now()));
  f.tick();
  EXPECT_EQ(f.system.process_searches, 2);
  f.system.stop_game();
  for (int check = 0; check < 5 && f.watcher.dota_running; ++check) {
    f.system.advance(3);
    f.tick();  // the quick checks find the game gone
  }
  ASSERT_FALSE(f.watcher.dota_running);
  f.system.advance(6);
  ASSERT_TRUE(request.request(f.system.steady_now()));
  EXPECT_FALSE(request.request(f.system.steady_now()));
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
