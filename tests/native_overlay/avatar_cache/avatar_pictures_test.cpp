// The avatars a paint draws: decoded by the avatar cache's threads, never by the paint.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "native_overlay/assets/image_fixtures.h"
#include "native_overlay/avatar_cache/avatar_test_doubles.h"
#include "native_overlay/renderer/overlay_pictures.h"
#include "platform/image/system_image_decoder.h"
#include "testing/recording_canvas.h"

namespace orlu::native_overlay {
namespace {

using testing::CountingListener;
using testing::GatedTransport;
using testing::WatchedDecoder;

std::string url(int n) {
  return "https://avatars.example.com/" + std::to_string(n) + ".jpg";
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

struct Painter {
  explicit Painter(std::string picture) : transport(std::move(picture)) {
    cache.start(transport, platform::real_clock(), listener, testing::kGateOnly);
  }
  // One paint that draws the avatars of `urls`; how many of them were there to draw.
  int paint(const std::vector<std::string>& urls) {
    pictures.use_canvas(canvas);
    int drawn = 0;
    for (const std::string& address : urls) {
      drawn += pictures.avatar(address) != nullptr ? 1 : 0;
    }
    return drawn;
  }
  GatedTransport transport;
  CountingListener listener;
  WatchedDecoder decoder;
  AvatarCache cache{decoder};
  orlu::testing::RecordingCanvas canvas;
  OverlayPictures pictures{platform::system_image_decoder(), &cache};
};

TEST(AvatarPictures, APaintDrawsThePlaceholderWhileTheAvatarDecodes) {
  Painter p(as_text(orlu::testing::encode_png(3, 2, {{10, 20, 30, 255}})));
  p.decoder.hold();
  p.cache.enqueue_avatar_request(url(1));
  p.transport.allow(1);
  ASSERT_TRUE(p.decoder.wait_for_decodes(1));  // a download thread is decoding now
  EXPECT_EQ(p.paint({url(1)}), 0) << "the paint does not wait for it";
  p.decoder.release();
  ASSERT_TRUE(p.listener.wait_for(1));  // the overlay is told to paint again
  EXPECT_EQ(p.paint({url(1)}), 1);
  EXPECT_FALSE(p.decoder.ran_on(std::this_thread::get_id()));
}

// Ten avatars whose decoding is refused (progressive JPEGs of thousands of scans): each is
// decoded once, off the painting thread, and no paint tries again.
TEST(AvatarPictures, HostileAvatarsAreDecodedOnceAndNeverByAPaint) {
  Painter p(as_text(orlu::testing::encode_many_scan_jpeg(64, 64)));
  std::vector<std::string> urls;
  for (int n = 0; n < 10; ++n) {
    urls.push_back(url(n));
    p.cache.enqueue_avatar_request(urls.back());
  }
  p.transport.allow(10);
  ASSERT_TRUE(p.listener.wait_for(10));
  for (int paint = 0; paint < 5; ++paint) {
    EXPECT_EQ(p.paint(urls), 0);
  }
  EXPECT_EQ(p.decoder.decodes(), 10);
  EXPECT_FALSE(p.decoder.ran_on(std::this_thread::get_id()));
}

// Paints keep only the avatars they draw: players who left the screen let theirs go.
TEST(AvatarPictures, OnlyTheAvatarsOfThePlayersShownAreHeld) {
  Painter p(as_text(orlu::testing::encode_png(3, 2, {{10, 20, 30, 255}})));
  const std::vector<std::string> urls = {url(0), url(1), url(2)};
  for (const std::string& address : urls) {
    p.cache.enqueue_avatar_request(address);
  }
  p.transport.allow(3);
  ASSERT_TRUE(p.listener.wait_for(3));
  EXPECT_EQ(p.paint(urls), 3);
  EXPECT_EQ(p.pictures.avatars_held(), 3u);
  // Each paint, as it begins, lets go of what the paint before it did not draw.
  EXPECT_EQ(p.paint({url(1)}), 1);
  EXPECT_EQ(p.paint({url(1)}), 1);
  EXPECT_EQ(p.pictures.avatars_held(), 1u);
  EXPECT_EQ(p.paint({}), 0);
  EXPECT_EQ(p.paint({}), 0);
  EXPECT_EQ(p.pictures.avatars_held(), 0u);
}

}  // namespace
}  // namespace orlu::native_overlay
