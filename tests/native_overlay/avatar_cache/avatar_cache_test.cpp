#include "native_overlay/avatar_cache/avatar_cache.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace orlu::native_overlay {
namespace {

// Answers every address with a small picture, but only once the test lets it go on; records
// the order of the requests.
class GatedTransport final : public platform::HttpTransport {
 public:
  Status perform(const platform::HttpHop& hop, platform::HttpHopHandler& handler) override {
    std::unique_lock lock(mutex_);
    requested_.push_back(hop.url);
    changed_.notify_all();
    // Like a real transport, look at the abort flag now and then while waiting.
    while (allowed_ == 0 && !handler.aborted()) {
      changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
    if (allowed_ == 0) {
      return error("aborted");
    }
    --allowed_;
    lock.unlock();
    const bool picture = hop.url.find("bad") == std::string::npos;
    if (!handler.on_head({200, "", {{"content-type", picture ? "image/png" : "text/plain"}}})) {
      return {};
    }
    handler.on_body("png!");
    return {};
  }

  void allow(int count) {
    std::lock_guard lock(mutex_);
    allowed_ += count;
    changed_.notify_all();
  }

  void wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return requested_.size() >= count; });
  }

  std::vector<std::string> requested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> requested_;
  int allowed_ = 0;
};

class CountingListener final : public AvatarListener {
 public:
  void avatar_attempt_finished() override {
    std::lock_guard lock(mutex_);
    ++attempts_;
    changed_.notify_all();
  }
  void wait_for(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return attempts_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int attempts_ = 0;
};

std::string url(int n) {
  return "https://avatars.example.com/" + std::to_string(n) + ".png";
}

// The transport and listener outlive the cache, which joins its thread when it goes.
struct Harness {
  GatedTransport transport;
  CountingListener listener;
  AvatarCache cache;
  // Long limits: the gate, not a clock, decides when a download ends.
  void start() { cache.start(transport, platform::real_clock(), listener); }
};

TEST(AvatarCache, WithoutAStartEveryAllowedAddressFails) {
  AvatarCache cache;
  cache.enqueue_avatar_request(url(1));
  cache.enqueue_avatar_request("http://avatars.example.com/1.png");
  EXPECT_EQ(cache.state_of(url(1)), AvatarState::failed);
  EXPECT_EQ(cache.state_of("http://avatars.example.com/1.png"), std::nullopt);
  EXPECT_EQ(cache.ready_image(url(1)), nullptr);
}

TEST(AvatarCache, DownloadsEachAddressOnceAndKeepsTheOutcome) {
  Harness h;
  h.start();
  h.cache.enqueue_avatar_request(url(1));
  h.cache.enqueue_avatar_request(url(1));
  h.cache.enqueue_avatar_request("https://avatars.example.com/bad.png");
  h.transport.allow(2);
  h.listener.wait_for(2);
  ASSERT_NE(h.cache.ready_image(url(1)), nullptr);
  EXPECT_EQ(*h.cache.ready_image(url(1)), "png!");
  EXPECT_EQ(h.cache.state_of("https://avatars.example.com/bad.png"), AvatarState::failed);
  // A failure is final while the entry lives: no second request.
  h.cache.enqueue_avatar_request("https://avatars.example.com/bad.png");
  EXPECT_EQ(h.transport.requested().size(), 2u);
}

TEST(AvatarCache, TheSixtyFifthAddressEvictsTheOldestEvenWhilePending) {
  Harness h;
  h.start();
  h.cache.enqueue_avatar_request(url(0));
  h.transport.wait_for_requests(1);  // url(0) is being downloaded, the rest waits
  for (int n = 1; n <= 64; ++n) {
    h.cache.enqueue_avatar_request(url(n));
  }
  EXPECT_EQ(h.cache.state_of(url(0)), std::nullopt);
  EXPECT_EQ(h.cache.state_of(url(64)), AvatarState::pending);
  h.transport.allow(1);
  h.listener.wait_for(1);
  // The evicted address's result is dropped, but the overlay was still told.
  EXPECT_EQ(h.cache.state_of(url(0)), std::nullopt);
}

TEST(AvatarCache, AFullQueueFailsTheRequestAtOnce) {
  Harness h;
  h.start();
  h.cache.enqueue_avatar_request(url(0));
  h.transport.wait_for_requests(1);
  for (int n = 1; n <= 64; ++n) {  // 64 wait in the queue
    h.cache.enqueue_avatar_request(url(n));
  }
  h.cache.enqueue_avatar_request(url(65));  // evicts url(1), finds the queue full
  EXPECT_EQ(h.cache.state_of(url(65)), AvatarState::failed);
  EXPECT_EQ(h.cache.state_of(url(64)), AvatarState::pending);
}

TEST(AvatarCache, ReadersKeepTheirBytesAfterEviction) {
  Harness h;
  h.start();
  h.cache.enqueue_avatar_request(url(0));
  h.transport.allow(100);
  h.listener.wait_for(1);
  const AvatarBytes held = h.cache.ready_image(url(0));
  ASSERT_NE(held, nullptr);
  for (int n = 1; n <= 64; ++n) {
    h.cache.enqueue_avatar_request(url(n));
  }
  EXPECT_EQ(h.cache.ready_image(url(0)), nullptr);
  EXPECT_EQ(*held, "png!");
}

}  // namespace
}  // namespace orlu::native_overlay
