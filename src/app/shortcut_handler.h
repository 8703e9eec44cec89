// The handler for every registered global shortcut: Escape tells the page, the opening hotkey
// acts at most once per 300 ms of successful actions and never while an action runs.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "app/main_window_over_game.h"
#include "app/opening_hotkey.h"
#include "native_overlay/controller/native_overlay_controller.h"
#include "platform/clock.h"
#include "platform/global_shortcut.h"
#include "support/event_sink.h"
#include "support/guarded.h"

namespace orlu::app {

inline constexpr std::chrono::milliseconds kOpeningHotkeyPause{300};
inline constexpr std::string_view kDotaNotForeground = "Dota is not foreground";

struct ShortcutHandlerState {
  Guarded<std::optional<std::chrono::steady_clock::time_point>> last_accepted_press;
  std::atomic<bool> busy{false};
};

struct ShortcutHandlerDeps {
  OpeningHotkeyGuard& hotkey;
  EventSink& events;
  const platform::Clock& clock;
  // The action of an accepted press of the opening hotkey.
  std::function<Status()> on_opening_hotkey_pressed;
};

// Main thread, where the shell delivers shortcut events.
void global_shortcut_handler(ShortcutHandlerState& state, ShortcutHandlerDeps& deps,
                             const platform::Shortcut& shortcut, platform::ShortcutState event);

struct HotkeyPressDeps {
  MainWindowDeps& main;
  ForegroundQuery& foreground;
  native_overlay::NativeOverlayController& controller;
};

// Toggles the native overlay when it runs, else shows or hides the main window over the game.
// Main thread.
Status on_opening_hotkey_pressed(HotkeyPressDeps& deps);

}  // namespace orlu::app
