#include "native_overlay/avatar_cache/avatar_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "native_overlay/assets/image_fixtures.h"
#include "native_overlay/avatar_cache/avatar_test_doubles.h"

namespace orlu::native_overlay {
namespace {

using testing::CountingListener;
using testing::GatedTransport;
using testing::WatchedDecoder;

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

const std::string& small_png() {
  static const std::string png = as_text(orlu::testing::encode_png(3, 2, {{10, 20, 30, 255}}));
  return png;
}

std::string url(int n) {
  return "https://avatars.example.com/" + std::to_string(n) + ".png";
}

// The transport, decoder and listener outlive the cache, which joins its threads when it goes.
struct Harness {
  explicit Harness(std::string picture = small_png()) : transport(std::move(picture)) {}
  GatedTransport transport;
  CountingListener listener;
  WatchedDecoder decoder;
  AvatarCache cache{decoder};
  void start() { cache.start(transport, platform::real_clock(), listener, testing::kGateOnly); }
};

TEST(AvatarCache, WithoutAStartEveryAllowedAddressFails) {
  AvatarCache cache;
  cache.enqueue_avatar_request(url(1));
  cache.enqueue_avatar_request("http://avatars.example.com/1.png");
  EXPECT_EQ(cache.state_of(url(1)), AvatarState::failed);
  EXPECT_EQ(cache.state_of("http://avatars.example.com/1.png"), std::nullopt);
  EXPECT_EQ(cache.ready_picture(url(1)), nullptr);
}

TEST(AvatarCache, DownloadsEachAddressOnceAndKeepsItDecoded) {
  Harness h;
  h.start();
  h.cache.enqueue_avatar_request(url(1));
  h.cache.enqueue_avatar_request(url(1));
  h.cache.enqueue_avatar_request("https://avatars.example.com/bad.png");
  h.transport.allow(2);
  ASSERT_TRUE(h.listener.wait_for(2));
  const AvatarPicture picture = h.cache.ready_picture(url(1));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 3u);
  EXPECT_EQ(picture->height, 2u);
  EXPECT_EQ(picture->pixels[0], 30) << "premultiplied BGRA";
  EXPECT_EQ(h.cache.state_of("https://avatars.example.com/bad.png"), AvatarState::failed);
  // A failure is final while the entry lives: no second request.
  h.cache.enqueue_avatar_request("https://avatars.example.com/bad.png");
  EXPECT_EQ(h.transport.requested().size(), 2u);
  EXPECT_FALSE(h.decoder.ran_on(std::this_thread::get_id()));
}

// Pictures that download but do not decode, among them a progressive JPEG of thousands of
// scans: each is decoded once, on a download thread, and then stays failed.
TEST(AvatarCache, AnUndecodablePictureFailsOnceAndIsNotDecodedAgain) {
  const std::vector<std::uint8_t> many_scans = orlu::testing::encode_many_scan_jpeg(64, 64);
  const std::string files[] = {"not a picture at all", as_text(many_scans)};
  for (const std::string& file : files) {
    Harness h(file);
    h.start();
    h.cache.enqueue_avatar_request(url(1));
    h.transport.allow(10);
    ASSERT_TRUE(h.listener.wait_for(1));
    EXPECT_EQ(h.cache.state_of(url(1)), AvatarState::failed);
    EXPECT_EQ(h.cache.ready_picture(url(1)), nullptr);
    h.cache.enqueue_avatar_request(url(1));
    EXPECT_EQ(h.transport.requested().size(), 1u);
    EXPECT_LE(h.decoder.decodes(), 1);
  }
}

// Three hosts that never finish do not hold back a good one.
TEST(AvatarCache, SlowHostsDoNotDelayAGoodAvatar) {
  Harness h;
  h.start();
  for (int n = 0; n < 3; ++n) {
    h.cache.enqueue_avatar_request("https://slow" + std::to_string(n) + ".example.com/a.png");
  }
  h.cache.enqueue_avatar_request(url(1));
  h.transport.allow(1);
  ASSERT_TRUE(h.listener.wait_for(1));
  EXPECT_EQ(h.cache.state_of(url(1)), AvatarState::ready);
  EXPECT_EQ(h.cache.state_of("https://slow0.example.com/a.png"), AvatarState::pending);
  // The slow hosts' downloads start on their own threads, perhaps after the good one ended.
  ASSERT_TRUE(h.transport.wait_for_requests(4));
  EXPECT_EQ(h.transport.requested().size(), 4u);
}

TEST(AvatarCache, TheSixtyFifthAddressEvictsTheOldestEvenWhilePending) {
  Harness h;
  h.start();
  h.cache.enqueue_avatar_request(url(0));
  ASSERT_TRUE(h.transport.wait_for_requests(1));  // url(0) is being downloaded
  for (int n = 1; n <= 64; ++n) {
    h.cache.enqueue_avatar_request(url(n));
  }
  EXPECT_EQ(h.cache.state_of(url(0)), std::nullopt);
  EXPECT_EQ(h.cache.state_of(url(64)), AvatarState::pending);
  h.transport.allow(1);
  ASSERT_TRUE(h.listener.wait_for(1));
  // The evicted address's result is dropped, but the overlay was still told.
  EXPECT_EQ(h.cache.state_of(url(0)), std::nullopt);
}

TEST(AvatarCache, AFullQueueFailsTheRequestAtOnce) {
  Harness h;
  h.start();
  for (int n = 0; n < static_cast<int>(kAvatarDownloads); ++n) {
    h.cache.enqueue_avatar_request(url(n));
  }
  ASSERT_TRUE(h.transport.wait_for_requests(kAvatarDownloads));  // every thread is busy
  for (int n = 0; n < static_cast<int>(kAvatarQueueLimit); ++n) {
    h.cache.enqueue_avatar_request(url(100 + n));  // wait in the queue
  }
  h.cache.enqueue_avatar_request(url(999));  // finds the queue full
  EXPECT_EQ(h.cache.state_of(url(999)), AvatarState::failed);
  EXPECT_EQ(h.cache.state_of(url(163)), AvatarState::pending);
}

TEST(AvatarCache, ReadersKeepTheirPicturesAfterEviction) {
  Harness h;
  h.start();
  h.cache.enqueue_avatar_request(url(0));
  h.transport.allow(100);
  ASSERT_TRUE(h.listener.wait_for(1));
  const AvatarPicture held = h.cache.ready_picture(url(0));
  ASSERT_NE(held, nullptr);
  for (int n = 1; n <= 64; ++n) {
    h.cache.enqueue_avatar_request(url(n));
  }
  EXPECT_EQ(h.cache.ready_picture(url(0)), nullptr);
  EXPECT_EQ(held->width, 3u);
}

// Two matches of ten players with the largest pictures allowed; one player is in both. The
// decoded pixels stay within the budget, and what goes is what is no longer shown.
TEST(AvatarCache, DecodedPicturesAreBoundedByBytesAndTheShownOnesStay) {
  Harness h(as_text(orlu::testing::encode_png(kMaxImageSide, kMaxImageSide, {{1, 2, 3, 255}})));
  h.start();
  h.transport.allow(100);
  for (int n = 0; n < 10; ++n) {
    h.cache.enqueue_avatar_request(url(n));
  }
  ASSERT_TRUE(h.listener.wait_for(10));
  h.cache.enqueue_avatar_request(url(0));  // the player in both matches, ready already
  for (int n = 10; n < 19; ++n) {
    h.cache.enqueue_avatar_request(url(n));
  }
  ASSERT_TRUE(h.listener.wait_for(19));
  EXPECT_LE(h.cache.picture_bytes(), kAvatarPixelBudget);
  for (const int shown : {0, 10, 11, 12, 13, 14, 15, 16, 17, 18}) {
    EXPECT_EQ(h.cache.state_of(url(shown)), AvatarState::ready) << shown;
  }
  EXPECT_EQ(h.cache.state_of(url(1)), std::nullopt) << "the oldest one not shown went first";
}

// Download threads that end (here by an exception) leave nothing pending: the addresses they
// held and the queued ones fail, and later requests fail at once.
TEST(AvatarCache, EndedDownloadThreadsLeaveNothingPending) {
  Harness h;
  h.start();
  std::vector<std::string> urls;
  for (int n = 0; n < 10; ++n) {
    urls.push_back("https://boom.example.com/" + std::to_string(n) + ".png");
    h.cache.enqueue_avatar_request(urls.back());
  }
  ASSERT_TRUE(h.listener.wait_for(static_cast<int>(kAvatarDownloads)));
  for (const std::string& address : urls) {
    EXPECT_EQ(h.cache.state_of(address), AvatarState::failed) << address;
  }
  h.cache.enqueue_avatar_request(url(1));
  EXPECT_EQ(h.cache.state_of(url(1)), AvatarState::failed);
}

}  // namespace
}  // namespace orlu::native_overlay
