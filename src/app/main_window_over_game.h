// Showing the main window from the tray or over the game without taking the game's focus,
// hiding it, and handing focus over while a text field of the page takes input.
#pragma once

#include <string_view>

#include "app/main_window_over_game_state.h"
#include "app/window_ops.h"
#include "support/result.h"

namespace orlu::app {

class MonitorWakeup;

struct MainWindowDeps {
  MainWindowOverGameGuard& overlay;
  MainWindowLocator& windows;
  EscapeShortcutScheduler& escape;
  // Woken when the hotkey show starts tracking a game; none in tests that run no monitor.
  MonitorWakeup* monitor = nullptr;
};

// All of these run on the main thread. None holds the MainWindowOverGameState lock across a window
// operation, a shortcut request or another of these calls.

// Ordinary, focused show; forgets the tracked game. Never fails.
void show_main_window_from_tray(MainWindowDeps& deps);

// Top-most show over the given foreground game process, without activation.
Status show_main_window_from_hotkey(MainWindowDeps& deps, const ForegroundProcess& game);

// The window-level part of the hotkey show.
Status show_main_window_over_dota(MainWindow& window);

Status allow_main_window_activation(MainWindow& window);
Status restore_main_window_no_activate(MainWindow& window, WindowHandle game_window);

// Hides the window; `source` is only logged.
Status hide_main_window(MainWindowDeps& deps, std::string_view source);

// Command bodies.
Status hide_window_command(MainWindowDeps& deps);
Status begin_search_input(MainWindowDeps& deps);
Status finish_search_input(MainWindowDeps& deps);

// A window rectangle cut to 1..8192 in size; an unreadable one is 0,0 with 1 by 1.
PixelRect top_most_placement(const std::optional<PixelRect>& rect);

}  // namespace orlu::app
