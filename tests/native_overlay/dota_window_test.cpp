// Finding the game window among the desktop's windows, and the tracking step's decisions.
#include <gtest/gtest.h>

#include <map>

#include "native_overlay/dota_window/dota_window.h"
#include "native_overlay/dota_window/tracking.h"

namespace orlu::native_overlay {
namespace {

struct FakeWindow {
  std::uint32_t pid = 0;
  PixelRect client{0, 0, 640, 480};
  bool visible = true;
  bool minimised = false;
};

// A desktop of windows in enumeration order; processes 100 to 199 run the game.
class FakeDesktop final : public GameWindowSource {
 public:
  std::vector<WindowHandle> top_level_windows() override {
    ++enumerations;
    return order;
  }
  bool present(WindowHandle window) override {
    return windows.contains(window) && !windows[window].minimised;
  }
  bool visible(WindowHandle window) override {
    return windows.contains(window) && windows[window].visible && !windows[window].minimised;
  }
  std::optional<std::uint32_t> window_pid(WindowHandle window) override {
    if (!windows.contains(window) || windows[window].pid == 0) {
      return std::nullopt;
    }
    return windows[window].pid;
  }
  bool is_game_process(std::uint32_t pid) override { return pid >= 100 && pid < 200; }
  std::optional<PixelRect> client_rect_on_screen(WindowHandle window) override {
    if (!windows.contains(window)) {
      return std::nullopt;
    }
    return windows[window].client;
  }

  void add(WindowHandle window, FakeWindow facts) {
    windows[window] = facts;
    order.push_back(window);
  }

  std::map<WindowHandle, FakeWindow> windows;
  std::vector<WindowHandle> order;
  int enumerations = 0;
};

TEST(FindDotaWindow, TakesTheFirstVisibleGameWindowWithAClientArea) {
  struct Case {
    const char* name;
    FakeWindow first;
    std::optional<WindowHandle> expected;
  };
  const Case cases[] = {
      {"a game window", {101, {10, 20, 640, 480}}, 1},
      {"another program", {7}, 2},
      {"no process", {0}, 2},
      {"hidden", {101, {0, 0, 640, 480}, false}, 2},
      {"minimised", {101, {0, 0, 640, 480}, true, true}, 2},
      {"empty client area", {101, {0, 0, 0, 480}}, 2},
  };
  for (const Case& c : cases) {
    FakeDesktop desktop;
    desktop.add(1, c.first);
    desktop.add(2, {102, {5, 5, 100, 100}});
    const std::optional<DotaWindow> found = find_dota_window(std::nullopt, desktop);
    ASSERT_TRUE(found.has_value()) << c.name;
    EXPECT_EQ(found->window, c.expected) << c.name;
    EXPECT_EQ(found->client, desktop.windows[found->window].client) << c.name;
    EXPECT_EQ(found->pid, desktop.windows[found->window].pid) << c.name;
  }
}

TEST(FindDotaWindow, NoneWithoutAGameWindow) {
  FakeDesktop desktop;
  desktop.add(1, {7});
  EXPECT_EQ(find_dota_window(std::nullopt, desktop), std::nullopt);
}

TEST(FindDotaWindow, KeepsTheCachedWindowWithoutEnumeratingAndTakesItsFreshRectangle) {
  FakeDesktop desktop;
  desktop.add(1, {101});
  desktop.add(2, {102});
  const std::optional<DotaWindow> cached = DotaWindow{{0, 0, 640, 480}, 2, 102};
  // Moved, hidden without being minimised, even empty: still the one followed.
  desktop.windows[2] = {102, {30, 40, 0, 480}, false};
  const std::optional<DotaWindow> found = find_dota_window(cached, desktop);
  EXPECT_EQ(found, (DotaWindow{{30, 40, 0, 480}, 2, 102}));
  EXPECT_EQ(desktop.enumerations, 0);
}

TEST(FindDotaWindow, SearchesAgainWhenTheCachedWindowIsNoLongerValid) {
  struct Case {
    const char* name;
    void (*change)(FakeDesktop&);
  };
  const Case cases[] = {
      {"minimised", [](FakeDesktop& d) { d.windows[2].minimised = true; }},
      {"destroyed", [](FakeDesktop& d) { d.windows.erase(2); }},
      {"another process", [](FakeDesktop& d) { d.windows[2].pid = 150; }},
  };
  for (const Case& c : cases) {
    FakeDesktop desktop;
    desktop.add(1, {101});
    desktop.add(2, {102});
    const std::optional<DotaWindow> cached = DotaWindow{{0, 0, 640, 480}, 2, 102};
    c.change(desktop);
    const std::optional<DotaWindow> found = find_dota_window(cached, desktop);
    ASSERT_TRUE(found.has_value()) << c.name;
    EXPECT_EQ(found->window, 1U) << c.name;
    EXPECT_EQ(desktop.enumerations, 1) << c.name;
  }
}

TEST(TrackingLine, SaysFoundOnceForEachNewWindowAndLostOnce) {
  const DotaWindow game{{0, 0, 640, 480}, 0x1a00003, 4242};
  const DotaWindow other{{0, 0, 640, 480}, 0x2c00001, 4243};
  EXPECT_EQ(tracking_line(std::nullopt, game), "NATIVE_DOTA_FOUND pid=4242 hwnd=HWND(0x1a00003)");
  EXPECT_EQ(tracking_line(game, other), "NATIVE_DOTA_FOUND pid=4243 hwnd=HWND(0x2c00001)");
  EXPECT_EQ(tracking_line(game, game), std::nullopt);
  EXPECT_EQ(tracking_line(game, std::nullopt), "NATIVE_DOTA_LOST");
  EXPECT_EQ(tracking_line(std::nullopt, std::nullopt), std::nullopt);
}

TEST(TrackingPeriod, FastWhileFoundSlowWhileNot) {
  EXPECT_EQ(tracking_period(true), std::chrono::milliseconds(500));
  EXPECT_EQ(tracking_period(false), std::chrono::milliseconds(1500));
}

TEST(TrackingStep, ShowsOverTheGameOnlyWhileItOrTheOverlayIsInFront) {
  const DotaWindow game{{100, 50, 640, 480}, 9, 101};
  const ForegroundFacts game_active{9, 101, false};
  const ForegroundFacts game_process_active{77, 101, false};
  const ForegroundFacts other_active{77, 5, false};
  const ForegroundFacts overlay_typing{std::nullopt, std::nullopt, true};
  struct Case {
    const char* name;
    std::optional<DotaWindow> found;
    ForegroundFacts foreground;
    bool shows;
  };
  const Case cases[] = {
      {"game active", game, game_active, true},
      {"another window of the game's process", game, game_process_active, true},
      {"another program active", game, other_active, false},
      {"the overlay typing", game, overlay_typing, true},
      {"no game", std::nullopt, game_active, false},
  };
  for (const Case& c : cases) {
    const TrackingStep step = tracking_step(game, c.found, true, c.foreground);
    EXPECT_EQ(step.show, c.shows) << c.name;
    EXPECT_EQ(step.place, c.shows ? std::optional(game.client) : std::nullopt) << c.name;
  }
}

TEST(TrackingStep, RepaintsOnlyAfterAMoveOrWhenShownAnew) {
  const DotaWindow game{{100, 50, 640, 480}, 9, 101};
  DotaWindow moved = game;
  moved.client.x = 101;
  DotaWindow resized = game;
  resized.client.height = 600;
  const ForegroundFacts active{9, 101, false};
  EXPECT_FALSE(tracking_step(game, game, true, active).repaint);
  EXPECT_TRUE(tracking_step(game, game, false, active).repaint);
  EXPECT_TRUE(tracking_step(game, moved, true, active).repaint);
  EXPECT_TRUE(tracking_step(game, resized, true, active).repaint);
  EXPECT_TRUE(tracking_step(std::nullopt, game, true, active).repaint);
}

}  // namespace
}  // namespace orlu::native_overlay
