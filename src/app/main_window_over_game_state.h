// Whether the main window is shown over the game, and the game it was shown over.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/window_ops.h"
#include "support/guarded.h"

namespace orlu::app {

struct MainWindowOverGameState {
  std::optional<std::uint32_t> dota_pid;
  WindowHandle dota_window = 0;  // the game's X11 window, 0 = none
  bool shown_over_dota = false;
  bool search_input_active = false;
};

using MainWindowOverGameGuard = Guarded<MainWindowOverGameState>;

// The record's poisoned lock; the text keeps the program's name for the window over the game.
inline constexpr std::string_view kOverlayStateUnavailable = "overlay state unavailable";
inline constexpr std::string_view kMainWindowUnavailable = "main window unavailable";
inline constexpr std::string_view kRootWindowUnavailable = "root window handle unavailable";
// The main window is still mapped after its hide (gtk_widget_hide); the text is the program's own.
inline constexpr std::string_view kRemainsVisible = "overlay remains visible after SW_HIDE";

}  // namespace orlu::app
