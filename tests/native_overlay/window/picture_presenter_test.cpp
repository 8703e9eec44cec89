// The overlay window's presents for real under an Xvfb of the test's own, with xcompmgr as
// compositor (when installed) and without one: after warm paints that draw and send only where
// the picture changed, the window holds the very picture a whole present puts there, pixel for
// pixel, and without a compositor its visible shape is the region a read of the whole picture
// gives; a map, a size and what another window exposes are sent again.
#include "native_overlay/window/picture_presenter.h"

#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "native_overlay/drawing/cairo_canvases.h"
#include "native_overlay/overlay_states.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "native_overlay/window/drawn_region.h"
#include "platform/image/system_image_decoder.h"
#include "platform/overlay_x11/x11_overlay_window.h"
#include "testing/map_environment.h"
#include "testing/test_child.h"
#include "testing/x_queries.h"
#include "testing/xvfb_server.h"

namespace orlu::native_overlay {
namespace {

using namespace std::chrono_literals;
using platform::overlay_x11::OverlayMessage;
using platform::overlay_x11::X11OverlayWindow;

constexpr auto kPatience = 30s;
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;

template <class Condition>
bool eventually(Condition condition) {
  return orlu::testing::eventually(condition, kPatience);
}

PaintRequest request_for(const NativeOverlayState& state) {
  PaintRequest request;
  request.width = kWidth;
  request.height = kHeight;
  request.expanded = true;
  request.view = build_overlay_view(&state);
  return request;
}

// What the window's thread painted last, for the test's thread.
struct Painted {
  std::uint64_t paints = 0;  // the message-driven paints done
  std::vector<std::uint8_t> picture;
  std::vector<PixelRect> changed;
  std::uint64_t drawn_bases = 0;
  std::string failure;
};

// The runner's paint on the window's thread: a message paints the next request asked for (a
// toggle message first hides and shows the window again, as the tracking does), an exposure
// paints the same request again.
class PaintingEvents final : public platform::overlay_x11::OverlayEvents {
 public:
  explicit PaintingEvents(X11OverlayWindow& window) : window_(window) {}

  void ask(PaintRequest request) {
    const std::lock_guard held(mutex_);
    asked_.push_back(std::move(request));
  }
  Painted painted() {
    const std::lock_guard held(mutex_);
    return painted_;
  }

  void on_message(OverlayMessage message) override {
    {
      const std::lock_guard held(mutex_);
      if (asked_.empty()) {
        return;
      }
      request_ = std::move(asked_.front());
      asked_.pop_front();
    }
    if (message == OverlayMessage::kToggle) {
      window_.hide();
      renderer_.release();
      presenter_.forget();
      window_.show();
    }
    paint(true);
  }
  void on_timer() override {}
  void on_paint() override { paint(false); }
  void on_left_press(std::int32_t, std::int32_t) override {}
  void on_left_release(std::int32_t, std::int32_t) override {}
  void on_key_press(platform::OverlayKey, platform::ModifierSet, std::u32string_view) override {}
  void on_key_release(platform::OverlayKey, platform::ModifierSet) override {}

 private:
  void paint(bool asked) {
    if (!request_) {
      return;
    }
    auto pixels = renderer_.paint(*request_);
    Status presented = pixels ? presenter_.present(window_, *pixels, request_->width,
                                                   request_->height, renderer_.changed_area())
                              : Status(Error{pixels.error()});
    window_.flush();
    const std::lock_guard held(mutex_);
    if (!presented) {
      painted_.failure = presented.error();
      return;
    }
    if (asked) {
      ++painted_.paints;
      painted_.picture.assign(pixels->begin(), pixels->end());
      painted_.changed = renderer_.changed_area();
      painted_.drawn_bases = renderer_.drawn_bases();
    }
  }

  X11OverlayWindow& window_;
  OverlayRenderer renderer_{testing::cairo_canvases(), platform::system_image_decoder(), nullptr};
  PicturePresenter presenter_;
  std::mutex mutex_;
  std::deque<PaintRequest> asked_;
  std::optional<PaintRequest> request_;
  Painted painted_;
};

// The test's own connection: the window's pixels and visible shape, and a window of its own.
class Probe : public orlu::testing::XQueries {
 public:
  using XQueries::XQueries;

  std::vector<std::uint8_t> pixels(xcb_window_t window) {
    std::vector<std::uint8_t> out;
    auto* image = xcb_get_image_reply(
        connection(),
        xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, kWidth, kHeight, ~0U),
        nullptr);
    if (image != nullptr) {
      const std::uint8_t* data = xcb_get_image_data(image);
      out.assign(data, data + xcb_get_image_data_length(image));
    }
    std::free(image);
    return out;
  }

  // A top-level window of the test's own for the overlay to lie over, as over the game's.
  xcb_window_t game_window() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const xcb_window_t window = xcb_generate_id(connection());
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, window, root(), 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
    return window;
  }

  // An opaque window over part of the overlay, then gone: the overlay is exposed there.
  void cover_and_uncover(const PixelRect& box) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const xcb_window_t window = xcb_generate_id(connection());
    const std::uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, window, root(),
                      static_cast<std::int16_t>(box.x), static_cast<std::int16_t>(box.y),
                      static_cast<std::uint16_t>(box.width), static_cast<std::uint16_t>(box.height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection(), window);
    free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
    xcb_destroy_window(connection(), window);
    xcb_flush(connection());
  }
};

// The picture's pixels inside the boxes, the rest cleared: what a window that shows only those
// boxes can be compared by.
std::vector<std::uint8_t> inside(std::vector<std::uint8_t> pixels,
                                 const std::vector<PixelRect>& boxes) {
  std::vector<std::uint8_t> out(pixels.size(), 0);
  for (const PixelRect& box : boxes) {
    for (std::int32_t y = box.y; y < box.y + box.height; ++y) {
      const auto at = static_cast<std::size_t>((y * kWidth + box.x) * 4);
      std::memcpy(out.data() + at, pixels.data() + at, static_cast<std::size_t>(box.width) * 4);
    }
  }
  return out;
}

std::int64_t area_of(const std::vector<PixelRect>& boxes) {
  std::int64_t total = 0;
  for (const PixelRect& box : boxes) {
    total += std::int64_t{box.width} * box.height;
  }
  return total;
}

class PicturePresenterTest : public ::testing::TestWithParam<bool> {
 protected:
  bool with_compositor() const { return GetParam(); }

  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    if (!orlu::testing::program_on_path("Xvfb")) {
      GTEST_SKIP() << "Xvfb is not installed";
    }
    if (with_compositor() && !orlu::testing::program_on_path("xcompmgr")) {
      GTEST_SKIP() << "xcompmgr is not installed";
    }
    server_ = orlu::testing::XvfbServer::start();
    ASSERT_NE(server_, nullptr);
    probe_.emplace(server_->display());
    if (with_compositor()) {
      compositor_ = orlu::testing::TestChild::start({orlu::testing::find_in_path("xcompmgr")},
                                                    {"DISPLAY=" + server_->display()});
      ASSERT_TRUE(compositor_.has_value());
      ASSERT_TRUE(eventually([&] { return probe_->compositor_running(); }));
    }
    auto window = X11OverlayWindow::create(server_->display(), environment_);
    ASSERT_TRUE(window) << window.error();
    window_ = std::move(*window);
    ASSERT_TRUE(window_->place({0, 0, kWidth, kHeight}, probe_->game_window()));
    window_->show();
    events_.emplace(*window_);
    loop_ = std::thread([this] { (void)window_->run(*events_); });
  }

  void TearDown() override {
    compositor_.reset();
    // The loop ends with the display.
    server_.reset();
    if (loop_.joinable()) {
      loop_.join();
    }
    events_.reset();
    window_.reset();
  }

  // Paints `request` on the window's thread (hidden and shown again first when `remap`) and
  // waits for the paint: what it painted.
  Painted paint(PaintRequest request, bool remap = false) {
    const std::uint64_t before = events_->painted().paints;
    events_->ask(std::move(request));
    const auto handle = window_->handle();
    EXPECT_TRUE(remap ? window_->poster()->post_toggle(handle)
                      : window_->poster()->post_state_changed(handle));
    EXPECT_TRUE(eventually([&] { return events_->painted().paints > before; }));
    return events_->painted();
  }

  // The window comes to hold the picture: all of it with a compositor, without one what shows
  // of it, whose shape is the picture's drawn region.
  void expect_window_holds(const Painted& painted) {
    ASSERT_TRUE(painted.failure.empty()) << painted.failure;
    const auto overlay = static_cast<xcb_window_t>(window_->handle());
    if (with_compositor()) {
      EXPECT_TRUE(eventually([&] { return probe_->pixels(overlay) == painted.picture; }))
          << "the window's pixels differ from the picture";
      return;
    }
    const std::vector<PixelRect> region = drawn_region(painted.picture, kWidth, kHeight);
    std::vector<orlu::testing::ScreenBox> shape;
    for (const PixelRect& box : region) {
      shape.push_back({box.x, box.y, box.width, box.height});
    }
    EXPECT_TRUE(eventually([&] { return probe_->bounding_shape(overlay) == shape; }))
        << "the visible shape differs from the picture's drawn region";
    const std::vector<std::uint8_t> expected = inside(painted.picture, region);
    EXPECT_TRUE(eventually([&] { return inside(probe_->pixels(overlay), region) == expected; }))
        << "the window's visible pixels differ from the picture";
  }

  orlu::testing::MapEnvironment environment_;
  std::unique_ptr<orlu::testing::XvfbServer> server_;
  std::optional<Probe> probe_;
  std::optional<orlu::testing::TestChild> compositor_;
  std::unique_ptr<X11OverlayWindow> window_;
  std::optional<PaintingEvents> events_;
  std::thread loop_;
};

TEST_P(PicturePresenterTest, AfterWarmPaintsTheWindowHoldsTheWholePicture) {
  const NativeOverlayState match = testing::plain_match_state();
  NativeOverlayState noted = match;
  noted.radiant.at(0).note = "новая заметка";
  PaintRequest popup = request_for(noted);
  popup.expanded_card_key = std::string(noted.radiant.at(1).row_key);
  PaintRequest other_popup = request_for(noted);
  other_popup.expanded_card_key = std::string(noted.dire.at(3).row_key);
  NativeOverlayState settings = noted;
  settings.settings.status = NativeSettingsStatus::kOpen;

  const Painted first = paint(request_for(match));
  ASSERT_EQ(first.changed, (std::vector<PixelRect>{{0, 0, kWidth, kHeight}}));
  ASSERT_NO_FATAL_FAILURE(expect_window_holds(first));

  const struct {
    const char* name;
    PaintRequest request;
  } steps[] = {
      {"a row's note changes", request_for(noted)},
      {"a card popup opens", popup},
      {"another row's popup replaces it", other_popup},
      {"the popup closes", request_for(noted)},
      {"settings open over the match", request_for(settings)},
      {"settings close", request_for(noted)},
      {"the first state again", request_for(match)},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const Painted painted = paint(step.request);
    // Warm: drawn over the last picture and sent only where it changed.
    EXPECT_EQ(painted.drawn_bases, first.drawn_bases);
    EXPECT_GT(area_of(painted.changed), 0);
    EXPECT_LT(area_of(painted.changed), std::int64_t{kWidth} * kHeight);
    ASSERT_NO_FATAL_FAILURE(expect_window_holds(painted));
  }
}

TEST_P(PicturePresenterTest, AMapAndAnExposureAreSentAgain) {
  NativeOverlayState noted = testing::plain_match_state();
  noted.radiant.at(0).note = "новая заметка";
  PaintRequest popup = request_for(noted);
  popup.expanded_card_key = std::string(noted.radiant.at(1).row_key);
  ASSERT_NO_FATAL_FAILURE(expect_window_holds(paint(popup)));

  // Another window over the popup goes away: without a compositor the server exposes the
  // overlay there, and the same picture is sent there again.
  probe_->cover_and_uncover({300, 200, 900, 500});
  ASSERT_NO_FATAL_FAILURE(expect_window_holds(paint(popup)));

  // Hidden and shown again, the window holds nothing: the next paint sends it all.
  const Painted remapped = paint(request_for(noted), true);
  EXPECT_EQ(remapped.changed, (std::vector<PixelRect>{{0, 0, kWidth, kHeight}}));
  ASSERT_NO_FATAL_FAILURE(expect_window_holds(remapped));
}

std::string compositor_name(const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "WithCompositor" : "WithoutCompositor";
}

INSTANTIATE_TEST_SUITE_P(Compositor, PicturePresenterTest, ::testing::Values(true, false),
                         compositor_name);

}  // namespace
}  // namespace orlu::native_overlay
