/*
 * Shows the main window over the game or from the tray, hides it, and lends it the keyboard for
 * search input, keeping the shared overlay state in step. Over the game the window is marked
 * no-activate, so it can appear without taking the keyboard; beginning a search lifts the mark,
 * and finishing or hiding puts it back. The state lock is held only for short reads and writes and
 * is released before the window calls, so values needed later are copied out first.
 */
#include "app/main_window_over_game.h"

#include <algorithm>
#include <string>

#include "app/dota_process_monitor.h"
#include "support/diagnostics.h"

namespace orlu::app {
namespace {

constexpr std::int32_t kMaxPlacementSize = 8192;

Error overlay_unavailable() {
  return error(std::string(kOverlayStateUnavailable));
}

Error main_window_missing() {
  return error(std::string(kMainWindowUnavailable));
}

}  // namespace

// Keeps the position and clamps each side to 1..8192: a rect of 0 by 9000 becomes 1 by 8192, and a
// missing rect becomes 1 by 1 at the origin.
PixelRect top_most_placement(const std::optional<PixelRect>& rect) {
  if (!rect) {
    return PixelRect{0, 0, 1, 1};
  }
  return PixelRect{rect->x, rect->y, std::clamp(rect->width, 1, kMaxPlacementSize),
                   std::clamp(rect->height, 1, kMaxPlacementSize)};
}

// Turns the window back into an ordinary one that can take focus. The game is forgotten before the
// window is looked up, so the process monitor runs out of work even when there is no window.
void show_main_window_from_tray(MainWindowDeps& deps) {
  deps.escape.schedule(false);
  if (auto held = deps.overlay.lock()) {
    (*held)->shown_over_dota = false;
    (*held)->dota_pid.reset();
    (*held)->dota_window = 0;
  }
  MainWindow* window = deps.windows.main_window();
  if (window == nullptr) {
    return;
  }
  (void)window->set_always_on_top(false);
  if (Result<WindowHandle> root = window->root_window()) {
    window->set_no_activate(*root, false);
  }
  if (Status shown = window->show(); shown) {
    write_diagnostic_line("OVERLAY_SHOW source=tray");
  } else {
    write_diagnostic_line("OVERLAY_SHOW source=tray result=error: " + shown.error());
  }
  (void)window->set_focus();
}

Status show_main_window_over_dota(MainWindow& window) {
  Result<WindowHandle> root = window.root_window();
  if (!root) {
    return error(root.error());
  }
  // Set before the window is shown, so that the show does not pull the keyboard away from the
  // game.
  window.set_no_activate(*root, true);
  const PixelRect placement = top_most_placement(window.window_rect(*root));
  window.place_top_most(*root, placement);
  window.show_without_activation(*root);
  return {};
}

Status show_main_window_from_hotkey(MainWindowDeps& deps, const ForegroundProcess& game) {
  MainWindow* window = deps.windows.main_window();
  if (window == nullptr) {
    return main_window_missing();
  }
  // Escape and the state change only after a successful placement, so a failure here leaves both
  // as they were.
  if (Status placed = show_main_window_over_dota(*window); !placed) {
    return placed;
  }
  deps.escape.schedule(true);
  write_diagnostic_line("OVERLAY_SHOW source=hotkey");
  {
    auto held = deps.overlay.lock();
    if (!held) {
      return overlay_unavailable();
    }
    (*held)->shown_over_dota = true;
    (*held)->search_input_active = false;
    (*held)->dota_pid = game.pid;
    (*held)->dota_window = game.window;
  }
  // Comes after the state is written; a monitor woken earlier could find no tracked game and go
  // back to waiting.
  if (deps.monitor != nullptr) {
    deps.monitor->wake();
  }
  return {};
}

Status allow_main_window_activation(MainWindow& window) {
  Result<WindowHandle> root = window.root_window();
  if (!root) {
    return error(root.error());
  }
  window.set_no_activate(*root, false);
  window.set_foreground_window(*root);
  return {};
}

// Undoes allow_main_window_activation and hands the foreground to the game. A game_window of 0
// means no game window is known, and then the foreground is left alone.
Status restore_main_window_no_activate(MainWindow& window, WindowHandle game_window) {
  Result<WindowHandle> root = window.root_window();
  if (!root) {
    return error(root.error());
  }
  window.set_no_activate(*root, true);
  if (game_window != 0) {
    window.set_foreground_window(game_window);
  }
  return {};
}

// Stops at the first failing step and clears shown_over_dota only once the window is confirmed
// invisible, so after a failed hide the monitor still has work. The game's pid and window stay
// recorded, since hiding does not end the tracking.
Status hide_main_window(MainWindowDeps& deps, std::string_view source) {
  bool search_input_active = false;
  WindowHandle game_window = 0;
  {
    auto held = deps.overlay.lock();
    if (!held) {
      return overlay_unavailable();
    }
    search_input_active = (*held)->search_input_active;
    game_window = (*held)->dota_window;
  }
  MainWindow* window = deps.windows.main_window();
  if (window == nullptr) {
    return main_window_missing();
  }
  // Give the keyboard back to the game before the window goes away.
  if (search_input_active) {
    if (Status restored = restore_main_window_no_activate(*window, game_window); !restored) {
      return restored;
    }
  }
  deps.escape.schedule(false);
  (void)window->set_always_on_top(false);
  Result<WindowHandle> root = window->root_window();
  if (!root) {
    return error(root.error());
  }
  window->hide_native(*root);
  if (window->is_visible(*root)) {
    return error(std::string(kRemainsVisible));
  }
  write_diagnostic_line("OVERLAY_HIDE source=" + std::string(source) + " visible_after=false");
  auto held = deps.overlay.lock();
  if (!held) {
    return overlay_unavailable();
  }
  (*held)->shown_over_dota = false;
  (*held)->search_input_active = false;
  return {};
}

// A tracked game selects the full hide, which also releases Escape and updates the state; without
// one the window is simply hidden.
Status hide_window_command(MainWindowDeps& deps) {
  bool game_tracked = false;
  {
    auto held = deps.overlay.lock();
    if (!held) {
      return overlay_unavailable();
    }
    game_tracked = (*held)->dota_pid.has_value();
  }
  if (game_tracked) {
    return hide_main_window(deps, "frontend");
  }
  MainWindow* window = deps.windows.main_window();
  if (window == nullptr) {
    return main_window_missing();
  }
  return window->hide();
}

Status begin_search_input(MainWindowDeps& deps) {
  {
    auto held = deps.overlay.lock();
    if (!held) {
      return overlay_unavailable();
    }
    // With the window not over the game there is no keyboard to borrow, so the call succeeds and
    // leaves the flag as it was.
    if (!(*held)->shown_over_dota) {
      return {};
    }
  }
  MainWindow* window = deps.windows.main_window();
  if (window == nullptr) {
    return main_window_missing();
  }
  if (Status allowed = allow_main_window_activation(*window); !allowed) {
    return allowed;
  }
  // The flag is set only after activation was allowed, because hide_main_window takes it as the
  // sign that the keyboard must go back to the game.
  auto held = deps.overlay.lock();
  if (!held) {
    return overlay_unavailable();
  }
  (*held)->search_input_active = true;
  return {};
}

// Clears the flag first, whether or not the window is over the game, so a later hide finds no
// search input left to end.
Status finish_search_input(MainWindowDeps& deps) {
  bool shown_over_dota = false;
  WindowHandle game_window = 0;
  {
    auto held = deps.overlay.lock();
    if (!held) {
      return overlay_unavailable();
    }
    (*held)->search_input_active = false;
    shown_over_dota = (*held)->shown_over_dota;
    game_window = (*held)->dota_window;
  }
  if (!shown_over_dota) {
    return {};
  }
  MainWindow* window = deps.windows.main_window();
  if (window == nullptr) {
    return main_window_missing();
  }
  return restore_main_window_no_activate(*window, game_window);
}

}  // namespace orlu::app
