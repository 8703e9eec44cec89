/*
 * Follows a global shortcut event to its effect in two halves. The handler half checks which
 * presses reach the action: a successful one starts a 300 ms pause, a press during a running
 * action is dropped, and Escape bypasses the pause and sends the page an event. The other half
 * runs the real action against the recording desktop, where window visibility and the foreground
 * process decide between showing, hiding and ignoring. With the native overlay on, the same press
 * expands or collapses that overlay and hides a visible main window.
 */
#include "app/shortcut_handler.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "native_overlay/controller_test_access.h"
#include "testing/fake_clock.h"

namespace orlu::app {
namespace {

using namespace std::chrono_literals;
using native_overlay::NativeOverlayController;
using native_overlay::OverlayWindowMessages;
using platform::ShortcutState;
using testing::DesktopRecorder;
using testing::RecordingEvents;

const OpeningHotkeyShortcut kOpening = parse_opening_hotkey("Ctrl+Shift+D").value();

// The action is a stub that counts calls, failed ones included, and returns next_result. It
// captures this, so a world must not be copied or moved; deps comes after the members it refers
// to.
struct HandlerWorld {
  HandlerWorld() {
    clock.set_steady_now(std::chrono::steady_clock::time_point(1h));
    deps.on_opening_hotkey_pressed = [this] {
      ++actions;
      if (during_action) {
        during_action();
      }
      return next_result;
    };
  }
  void press(const platform::Shortcut& shortcut = kOpening) {
    global_shortcut_handler(state, deps, shortcut, ShortcutState::pressed);
  }

  OpeningHotkeyGuard hotkey;
  RecordingEvents events;
  orlu::testing::FakeClock clock;
  ShortcutHandlerState state;
  ShortcutHandlerDeps deps{hotkey, events, clock, {}};
  int actions = 0;
  Status next_result;
  // Runs inside the action, before it returns, so a test can press again while the first press is
  // still being handled.
  std::function<void()> during_action;
};

TEST(ShortcutHandler, PauseOf300msAfterASuccessfulAction) {
  struct Case {
    std::chrono::nanoseconds gap;
    int expected_actions;
  };
  // The pause ends exactly at 300 ms: a press 299'999'999 ns after the first is ignored, which
  // rules out rounding to the nearest millisecond, and one at 300 ms acts.
  const Case cases[] = {{0ns, 1}, {299ms, 1}, {299'999'999ns, 1}, {300ms, 2}, {1s, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap.count());
    HandlerWorld world;
    world.press();
    world.clock.advance(c.gap);
    world.press();
    EXPECT_EQ(world.actions, c.expected_actions);
  }
}

TEST(ShortcutHandler, IgnoredPressDoesNotMoveThePause) {
  HandlerWorld world;
  world.press();  // accepted at t0
  world.clock.advance(200ms);
  world.press();  // ignored
  world.clock.advance(100ms);
  // Had the ignored press restarted the pause, this one would be 100 ms into it and be dropped.
  world.press();  // 300 ms after t0: acts
  EXPECT_EQ(world.actions, 2);
}

TEST(ShortcutHandler, FailedPressLeavesTheNextOneFree) {
  HandlerWorld world;
  world.next_result = error("Dota is not foreground");
  world.press();
  world.clock.advance(1ms);
  world.next_result = Status();
  world.press();
  world.clock.advance(1ms);
  world.press();  // within 300 ms of the successful one
  // The failed press and the one 1 ms later make two; the third is stopped by the pause that the
  // success began.
  EXPECT_EQ(world.actions, 2);
}

TEST(ShortcutHandler, PressWhileAnActionRunsIsIgnored) {
  HandlerWorld world;
  world.during_action = [&world] {
    world.during_action = nullptr;
    // 400 ms is longer than the pause, so time alone would let the nested press through; it is
    // stopped because the first action has not finished.
    world.clock.advance(400ms);
    world.press();
  };
  world.press();
  EXPECT_EQ(world.actions, 1);
  EXPECT_FALSE(world.state.busy.load());
}

TEST(ShortcutHandler, ReleasesOtherShortcutsAndPoisonedLocksAreIgnored) {
  HandlerWorld world;
  global_shortcut_handler(world.state, world.deps, kOpening, ShortcutState::released);
  world.press(parse_opening_hotkey("Ctrl+Shift+E").value());
  EXPECT_EQ(world.actions, 0);

  HandlerWorld poisoned_hotkey;
  poisoned_hotkey.hotkey.poison_for_test();
  poisoned_hotkey.press();
  EXPECT_EQ(poisoned_hotkey.actions, 0);

  HandlerWorld poisoned_press;
  // The time of the last accepted press is consulted before acting, so a poisoned lock there means
  // the action does not run.
  poisoned_press.state.last_accepted_press.poison_for_test();
  poisoned_press.press();
  EXPECT_EQ(poisoned_press.actions, 0);
}

TEST(ShortcutHandler, EscapeTellsThePageWithoutTheDebounce) {
  HandlerWorld world;
  // Starts a pause that would swallow the Escape presses below if they shared it. Both still send
  // their event, and the release sends none.
  world.press();
  global_shortcut_handler(world.state, world.deps, escape_shortcut(), ShortcutState::released);
  world.press(escape_shortcut());
  world.press(escape_shortcut());
  EXPECT_EQ(world.actions, 1);
  ASSERT_EQ(world.events.events.size(), 2u);
  EXPECT_EQ(world.events.events[0].first, "overlay-escape");
  EXPECT_TRUE(world.events.events[0].second.is_null());
}

// The recorder also answers the foreground query. The controller is built with false, which keeps
// the press in main window mode; native mode tests build their own controller with true.
struct PressWorld {
  DesktopRecorder desktop;
  MainWindowOverGameGuard overlay;
  MainWindowDeps main{overlay, desktop, desktop};
  NativeOverlayController controller{false};
  HotkeyPressDeps deps{main, desktop, controller};
};

ForegroundProcess game_process() {
  return ForegroundProcess{"dota2.exe", 0x900, 4242};
}

TEST(OpeningHotkeyPress, MainWindowMode) {
  struct Case {
    std::string name;
    bool visible;
    std::optional<ForegroundProcess> foreground;
    std::optional<std::string> root_error;
    std::map<std::string, std::string> failing;
    std::string expected_result;  // empty: ok
    std::string expected_line;
  };
  // The foreground process matters for a show and not for a hide: a visible window is hidden with
  // firefox in front, while a hidden one stays hidden and the press returns an error. Without a
  // root handle visibility cannot be determined, so the line says unknown for both visible and
  // action.
  const std::vector<Case> cases = {
      {"hidden, game in front",
       false,
       game_process(),
       {},
       {},
       "",
       "line HOTKEY pressed visible=false action=show result=ok"},
      {"hidden, native game in front",
       false,
       ForegroundProcess{"dota2", 0x901, 7},
       {},
       {},
       "",
       "line HOTKEY pressed visible=false action=show result=ok"},
      {"hidden, other program",
       false,
       ForegroundProcess{"firefox", 0x902, 8},
       {},
       {},
       "Dota is not foreground",
       "line HOTKEY pressed visible=false action=show result=ignored_not_dota"},
      {"hidden, no foreground",
       false,
       std::nullopt,
       {},
       {},
       "Dota is not foreground",
       "line HOTKEY pressed visible=false action=show result=ignored_not_dota"},
      {"visible",
       true,
       ForegroundProcess{"firefox", 0x902, 8},
       {},
       {},
       "",
       "line HOTKEY pressed visible=true action=hide result=ok"},
      {"no root window",
       false,
       game_process(),
       "root window handle unavailable",
       {},
       "root window handle unavailable",
       "line HOTKEY pressed visible=unknown action=unknown result=error: root window handle "
       "unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PressWorld world;
    world.desktop.visible = c.visible;
    world.desktop.foreground = c.foreground;
    world.desktop.root_error = c.root_error;
    Status result = on_opening_hotkey_pressed(world.deps);
    EXPECT_EQ(result.ok() ? "" : result.error(), c.expected_result);
    std::vector<std::string> lines;
    // The log also holds the show or hide steps; rfind with position 0 is a prefix test that picks
    // out the HOTKEY lines, of which exactly one is expected.
    for (const auto& entry : world.desktop.log) {
      if (entry.rfind("line HOTKEY", 0) == 0) {
        lines.push_back(entry);
      }
    }
    EXPECT_EQ(lines, std::vector<std::string>{c.expected_line});
  }
}

TEST(OpeningHotkeyPress, HideFailureIsReportedInTheLine) {
  PressWorld world;
  world.desktop.visible = true;
  world.desktop.stays_visible = true;
  Status result = on_opening_hotkey_pressed(world.deps);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(world.desktop.log.back(),
            "line HOTKEY pressed visible=true action=hide result=error: overlay remains visible "
            "after SW_HIDE");
}

TEST(OpeningHotkeyPress, MissingMainWindowFailsWithoutALine) {
  PressWorld world;
  world.desktop.window_exists = false;
  Status result = on_opening_hotkey_pressed(world.deps);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "main window unavailable");
  EXPECT_TRUE(world.desktop.log.empty());
}

class FakeOverlayMessages : public OverlayWindowMessages {
 public:
  bool post_toggle(WindowHandle window) override {
    toggles.push_back(window);
    return false;  // a failed post is ignored
  }
  bool post_state_changed(WindowHandle) override { return true; }
  std::vector<WindowHandle> toggles;
};

TEST(OpeningHotkeyPress, NativeOverlayMode) {
  struct Case {
    std::string name;
    bool expanded;
    bool visible;
    std::optional<ForegroundProcess> foreground;
    bool expected_expanded;
    bool expect_hide;
  };
  // An expanded overlay collapses whatever is in front, and a collapsed one expands when the game
  // is. A visible main window is hidden along with either change. Collapsed with another program
  // in front, the press does nothing and still returns ok, unlike in main window mode.
  const std::vector<Case> cases = {
      {"collapsed, game in front", false, false, game_process(), true, false},
      {"collapsed, other program", false, true, ForegroundProcess{"code", 1, 2}, false, false},
      {"collapsed, no foreground", false, false, std::nullopt, false, false},
      {"expanded, other program", true, false, ForegroundProcess{"code", 1, 2}, false, false},
      {"expanded, main window visible", true, true, game_process(), false, true},
      {"collapsed, game, main window visible", false, true, game_process(), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PressWorld world;
    auto messages = std::make_shared<FakeOverlayMessages>();
    NativeOverlayController controller(true);
    native_overlay::NativeOverlayControllerTestAccess::stand_in_window(controller, 0x77, messages,
                                                                       c.expanded);
    HotkeyPressDeps deps{world.main, world.desktop, controller};
    world.desktop.visible = c.visible;
    world.desktop.foreground = c.foreground;
    ASSERT_TRUE(on_opening_hotkey_pressed(deps).ok());
    EXPECT_EQ(controller.expanded(), c.expected_expanded);
    const bool toggled = c.expected_expanded != c.expanded;
    EXPECT_EQ(messages->toggles.size(), toggled ? 1u : 0u);
    bool hid = false;
    for (const auto& entry : world.desktop.log) {
      // Native mode writes no HOTKEY line, even for a press that has an effect.
      EXPECT_EQ(entry.rfind("line HOTKEY", 0), std::string::npos) << entry;
      hid = hid || entry == "line OVERLAY_HIDE source=native-mode visible_after=false";
    }
    EXPECT_EQ(hid, c.expect_hide);
  }
}

TEST(OpeningHotkeyPress, NativeModeHideFailureKeepsTheOverlay) {
  PressWorld world;
  NativeOverlayController controller(true);
  native_overlay::NativeOverlayControllerTestAccess::stand_in_window(controller, 0, nullptr, true);
  HotkeyPressDeps deps{world.main, world.desktop, controller};
  world.desktop.visible = true;
  world.desktop.stays_visible = true;
  EXPECT_FALSE(on_opening_hotkey_pressed(deps).ok());
  // The main window is hidden before the overlay is toggled, so when the hide fails the overlay
  // has not changed yet.
  EXPECT_TRUE(controller.expanded());
}

}  // namespace
}  // namespace orlu::app
