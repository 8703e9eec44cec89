/*
 * Checks how the main window is shown and hidden over a running game, against a desktop fake that
 * records its calls as lines of text. A case prepares the guarded overlay state, calls one entry
 * point (hotkey, tray, frontend command or search input), then compares the recorded lines in
 * order and reads the state back. Order matters as much as content: a hide gives the focus back to
 * the game first, and it clears the stored flags once the window is really gone. Failures are
 * injected as a missing window, a missing root handle or a poisoned state lock.
 */
#include "app/main_window_over_game.h"

#include <gtest/gtest.h>

#include "app/dota_process_monitor.h"
#include "dota_installation/dota_process.h"
#include "fakes.h"

namespace orlu::app {
namespace {

using testing::DesktopRecorder;
using Log = std::vector<std::string>;

// One recorder fills both desktop roles in deps, so window calls and shell calls land in one log
// and their relative order can be compared. deps refers to overlay and desktop and must stay
// declared below them.
struct World {
  // Both accessors dereference the lock result without checking it, so they need a guard that is
  // not poisoned; cases that call poison_for_test() look at the log or the returned error instead.
  MainWindowOverGameState state() { return **overlay.lock(); }
  void set(const MainWindowOverGameState& value) { **overlay.lock() = value; }

  DesktopRecorder desktop;
  MainWindowOverGameGuard overlay;
  MainWindowDeps deps{overlay, desktop, desktop};
};

const ForegroundProcess kGame{"dota2.exe", 0x900, 4242};

// Field order is game pid, game window, shown over the game, search input active. The last is
// false, so a hide from this state has no focus to give back.
MainWindowOverGameState shown_over_game() {
  return MainWindowOverGameState{4242, 0x900, true, false};
}

TEST(ShowFromHotkey, PlacesTheWindowTopMostWithoutActivation) {
  World world;
  ASSERT_TRUE(show_main_window_from_hotkey(world.deps, kGame).ok());
  // No-activate is set before the window is placed and shown, so the window already refuses
  // activation when it appears.
  EXPECT_EQ(world.desktop.log,
            (Log{"root", "no_activate 0x500 on", "rect", "top_most 10,20 1180x590",
                 "show_no_activate", "escape register", "line OVERLAY_SHOW source=hotkey"}));
  const MainWindowOverGameState state = world.state();
  EXPECT_TRUE(state.shown_over_dota);
  EXPECT_FALSE(state.search_input_active);
  EXPECT_EQ(state.dota_pid, 4242u);
  EXPECT_EQ(state.dota_window, 0x900u);
}

TEST(ShowFromHotkey, WakesTheMonitorOnlyWhenItTracksTheGame) {
  World world;
  MonitorWakeup wakeup;
  world.deps.monitor = &wakeup;
  ASSERT_TRUE(show_main_window_from_hotkey(world.deps, kGame).ok());
  EXPECT_TRUE(wakeup.pending());

  World refused;
  MonitorWakeup idle;
  refused.deps.monitor = &idle;
  refused.desktop.window_exists = false;
  EXPECT_FALSE(show_main_window_from_hotkey(refused.deps, kGame).ok());
  EXPECT_FALSE(idle.pending());
}

TEST(ShowFromHotkey, Placement) {
  struct Case {
    std::optional<PixelRect> rect;
    PixelRect expected;
  };
  // The origin passes through unchanged, even when negative, while width and height are clamped
  // separately to 1..8192: 9000x20000 becomes 8192x8192 and 0x-2 becomes 1x1. With no rectangle
  // the result is 1x1 at 0,0.
  const Case cases[] = {
      {std::nullopt, {0, 0, 1, 1}},
      {PixelRect{-5, 7, 9000, 20000}, {-5, 7, 8192, 8192}},
      {PixelRect{3, 4, 0, -2}, {3, 4, 1, 1}},
      {PixelRect{3, 4, 8192, 1}, {3, 4, 8192, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(top_most_placement(c.rect), c.expected);
  }
}

TEST(ShowFromHotkey, Failures) {
  {
    World world;
    world.desktop.window_exists = false;
    Status result = show_main_window_from_hotkey(world.deps, kGame);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "main window unavailable");
    EXPECT_TRUE(world.desktop.log.empty());
  }
  {
    World world;
    world.desktop.root_error = "root window handle unavailable";
    Status result = show_main_window_from_hotkey(world.deps, kGame);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "root window handle unavailable");
    EXPECT_EQ(world.desktop.log, Log{"root"});
    EXPECT_FALSE(world.state().shown_over_dota);
  }
  {
    // The window is already shown and Escape requested when the state turns out poisoned.
    World world;
    world.overlay.poison_for_test();
    Status result = show_main_window_from_hotkey(world.deps, kGame);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "overlay state unavailable");
    EXPECT_EQ(world.desktop.log.back(), "line OVERLAY_SHOW source=hotkey");
  }
}

TEST(ShowFromTray, OrdinaryFocusedShowForgetsTheGame) {
  World world;
  world.set(MainWindowOverGameState{4242, 0x900, true, true});
  show_main_window_from_tray(world.deps);
  // Escape is released and both top-most and no-activate are undone before the show, so the window
  // appears as an ordinary one; focus is requested after the line is written.
  EXPECT_EQ(world.desktop.log,
            (Log{"escape unregister", "shell.always_on_top off", "root", "no_activate 0x500 off",
                 "shell.show", "line OVERLAY_SHOW source=tray", "shell.focus"}));
  const MainWindowOverGameState state = world.state();
  EXPECT_FALSE(state.shown_over_dota);
  EXPECT_FALSE(state.dota_pid.has_value());
  EXPECT_EQ(state.dota_window, 0u);
  EXPECT_TRUE(state.search_input_active);  // untouched
}

TEST(ShowFromTray, ErrorsAreIgnoredExceptTheShowLine) {
  World world;
  world.desktop.root_error = "no handle";
  // Three shell calls fail with distinct texts, so the expected line proves that it carries the
  // error of show, while "a" and "f" leave no trace. Without a root handle the no-activate step is
  // skipped and the rest goes on.
  world.desktop.failing = {{"always_on_top", "a"}, {"show", "cannot show"}, {"focus", "f"}};
  world.overlay.poison_for_test();
  show_main_window_from_tray(world.deps);
  EXPECT_EQ(world.desktop.log,
            (Log{"escape unregister", "shell.always_on_top off", "root", "shell.show",
                 "line OVERLAY_SHOW source=tray result=error: cannot show", "shell.focus"}));

  World missing;
  missing.desktop.window_exists = false;
  show_main_window_from_tray(missing.deps);
  EXPECT_EQ(missing.desktop.log, Log{"escape unregister"});
}

TEST(HideMainWindow, Sequences) {
  struct Case {
    std::string name;
    MainWindowOverGameState before;
    Log expected;
  };
  // The hide asks for the root handle itself, so root appears twice when text input was active:
  // once to restore no-activate and once to hide. A game window of 0 skips the foreground step but
  // not the style change.
  const std::vector<Case> cases = {
      {"shown over the game",
       shown_over_game(),
       {"escape unregister", "shell.always_on_top off", "root", "hide_native", "is_visible",
        "line OVERLAY_HIDE source=hotkey visible_after=false"}},
      {"text input gives the focus back to the game first",
       MainWindowOverGameState{4242, 0x900, true, true},
       {"root", "no_activate 0x500 on", "foreground 0x900", "escape unregister",
        "shell.always_on_top off", "root", "hide_native", "is_visible",
        "line OVERLAY_HIDE source=hotkey visible_after=false"}},
      {"text input without a game window",
       MainWindowOverGameState{std::nullopt, 0, true, true},
       {"root", "no_activate 0x500 on", "escape unregister", "shell.always_on_top off", "root",
        "hide_native", "is_visible", "line OVERLAY_HIDE source=hotkey visible_after=false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.desktop.visible = true;
    world.set(c.before);
    ASSERT_TRUE(hide_main_window(world.deps, "hotkey").ok());
    EXPECT_EQ(world.desktop.log, c.expected);
    const MainWindowOverGameState after = world.state();
    EXPECT_FALSE(after.shown_over_dota);
    EXPECT_FALSE(after.search_input_active);
    EXPECT_EQ(after.dota_pid, c.before.dota_pid);  // kept after a hide
    EXPECT_EQ(after.dota_window, c.before.dota_window);
  }
}

TEST(HideMainWindow, Failures) {
  {
    World world;
    world.desktop.visible = true;
    // With stays_visible the window survives hide_native and the visibility check fails. The shown
    // flag is kept, in line with what is on screen, and no OVERLAY_HIDE line is written.
    world.desktop.stays_visible = true;
    world.set(shown_over_game());
    Status result = hide_main_window(world.deps, "hotkey");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "overlay remains visible after SW_HIDE");
    EXPECT_TRUE(world.state().shown_over_dota);
    EXPECT_EQ(world.desktop.log.back(), "is_visible");
  }
  {
    World world;
    world.overlay.poison_for_test();
    Status result = hide_main_window(world.deps, "hotkey");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "overlay state unavailable");
    // Unlike the hotkey show, the hide reads the state before it touches the desktop, so a
    // poisoned lock leaves the window alone.
    EXPECT_TRUE(world.desktop.log.empty());
  }
  {
    World world;
    world.desktop.window_exists = false;
    Status result = hide_main_window(world.deps, "hotkey");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "main window unavailable");
  }
  {
    // Text input active and no root handle: nothing is hidden.
    World world;
    world.desktop.visible = true;
    world.desktop.root_error = "root window handle unavailable";
    world.set(MainWindowOverGameState{4242, 0x900, true, true});
    Status result = hide_main_window(world.deps, "hotkey");
    ASSERT_FALSE(result.ok());
    // Giving the focus back comes first and stops at the root handle, so Escape is not released
    // and the flag stays set.
    EXPECT_EQ(world.desktop.log, Log{"root"});
    EXPECT_TRUE(world.state().search_input_active);
  }
}

TEST(HideWindowCommand, PlainShellHideUnlessAGameIsTracked) {
  World after_tray;
  after_tray.desktop.visible = true;
  ASSERT_TRUE(hide_window_command(after_tray.deps).ok());
  EXPECT_EQ(after_tray.desktop.log, Log{"shell.hide"});

  // Shown over the game and already hidden by the hotkey: the game is still tracked.
  World tracked;
  // The shown flag is already false here; the remembered pid and window are enough to select the
  // full hide path with source=frontend.
  tracked.set(MainWindowOverGameState{4242, 0x900, false, false});
  ASSERT_TRUE(hide_window_command(tracked.deps).ok());
  EXPECT_EQ(tracked.desktop.log.back(), "line OVERLAY_HIDE source=frontend visible_after=false");

  World failing;
  failing.desktop.failing = {{"hide", "shell hide failed"}};
  Status result = hide_window_command(failing.deps);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "shell hide failed");
}

TEST(SearchInput, HandsTheFocusOverOnlyWhileShownOverTheGame) {
  {
    World world;  // after a tray show
    ASSERT_TRUE(begin_search_input(world.deps).ok());
    EXPECT_TRUE(world.desktop.log.empty());
    EXPECT_FALSE(world.state().search_input_active);
  }
  {
    World world;
    world.set(shown_over_game());
    ASSERT_TRUE(begin_search_input(world.deps).ok());
    // No-activate is lifted before the window is brought to the front, so that it can take the
    // keyboard focus. Finishing reverses this: the style returns first, then the game window 0x900
    // comes forward.
    EXPECT_EQ(world.desktop.log, (Log{"root", "no_activate 0x500 off", "foreground 0x500"}));
    EXPECT_TRUE(world.state().search_input_active);

    world.desktop.log.clear();
    ASSERT_TRUE(finish_search_input(world.deps).ok());
    EXPECT_EQ(world.desktop.log, (Log{"root", "no_activate 0x500 on", "foreground 0x900"}));
    EXPECT_FALSE(world.state().search_input_active);
  }
  {
    World world;  // finish clears the flag even when not shown over the game
    world.set(MainWindowOverGameState{std::nullopt, 0, false, true});
    ASSERT_TRUE(finish_search_input(world.deps).ok());
    EXPECT_TRUE(world.desktop.log.empty());
    EXPECT_FALSE(world.state().search_input_active);
  }
  {
    World world;
    world.set(shown_over_game());
    world.desktop.root_error = "root window handle unavailable";
    Status result = begin_search_input(world.deps);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "root window handle unavailable");
    EXPECT_FALSE(world.state().search_input_active);
  }
  {
    World world;
    world.overlay.poison_for_test();
    EXPECT_EQ(begin_search_input(world.deps).error(), "overlay state unavailable");
    EXPECT_EQ(finish_search_input(world.deps).error(), "overlay state unavailable");
    EXPECT_EQ(hide_window_command(world.deps).error(), "overlay state unavailable");
  }
}

TEST(IsDotaProcessName, Names) {
  struct Case {
    std::string_view name;
    bool game;
  };
  // Letter case is ignored and the .exe ending is optional, but the whole name must match:
  // dota2.ex, a trailing space and a leading x are refused.
  const Case cases[] = {{"dota2.exe", true},   {"DOTA2.EXE", true}, {"Dota2.Exe", true},
                        {"dota2", true},       {"dota2.ex", false}, {"dota2.exe ", false},
                        {"xdota2.exe", false}, {"", false},         {"dota", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(dota::is_dota_process_name(c.name), c.game) << c.name;
  }
}

}  // namespace
}  // namespace orlu::app
