/*
 * Filters shortcut events and carries out the press of the opening hotkey. The handler passes a
 * press through three gates, namely the stored shortcut, the pause since the last successful
 * action and the busy flag, before it calls the supplied action. The action toggles the native
 * overlay when that is running, and otherwise hides the main window or shows it over the game.
 */
#include "app/shortcut_handler.h"

#include <string>

#include "dota_installation/dota_process.h"
#include "support/diagnostics.h"
#include "support/events.generated.h"

namespace orlu::app {

void global_shortcut_handler(ShortcutHandlerState& state, ShortcutHandlerDeps& deps,
                             const platform::Shortcut& shortcut, platform::ShortcutState event) {
  if (event != platform::ShortcutState::pressed) {
    return;
  }
  if (shortcut == escape_shortcut()) {
    deps.events.emit(events::kOverlayEscape, nullptr);
    return;
  }
  {
    // A press of a shortcut that is no longer the stored one, as can happen around a hotkey
    // change, is dropped.
    auto held = deps.hotkey.lock();
    if (!held || (*held)->shortcut != shortcut) {
      return;
    }
  }
  // Taken before the action runs, so the pause counts from the press and not from the end of the
  // action.
  const auto now = deps.clock.steady_now();
  {
    auto held = state.last_accepted_press.lock();
    if (!held) {
      return;
    }
    const auto& last = **held;
    // After a successful press at 1000 ms, one at 1299 ms is dropped and one at 1300 ms is
    // accepted.
    if (last && now - *last < kOpeningHotkeyPause) {
      return;
    }
  }
  // The exchange tests and sets the flag in one step, so a press that arrives during an action is
  // dropped, not queued.
  if (state.busy.exchange(true)) {
    return;
  }
  const Status acted = deps.on_opening_hotkey_pressed();
  state.busy.store(false);
  // Only a successful action starts the pause; a failed press leaves the next one free.
  if (acted) {
    if (auto held = state.last_accepted_press.lock()) {
      **held = now;
    }
  }
}

namespace {

// `found` is filled even when the answer is false; callers may dereference it only after true.
bool game_in_foreground(ForegroundQuery& foreground, std::optional<ForegroundProcess>* found) {
  *found = foreground.foreground_process();
  return *found && dota::is_dota_process_name((*found)->image_name);
}

void write_hotkey_line(std::string_view visible_action, const Status& result) {
  std::string line = "HOTKEY pressed ";
  line.append(visible_action);
  line.append(result ? " result=ok" : " result=error: " + result.error());
  write_diagnostic_line(line);
}

}  // namespace

Status on_opening_hotkey_pressed(HotkeyPressDeps& deps) {
  MainWindow* window = deps.main.windows.main_window();
  if (window == nullptr) {
    return error(std::string(kMainWindowUnavailable));
  }
  Result<WindowHandle> root = window->root_window();
  if (!root) {
    write_diagnostic_line("HOTKEY pressed visible=unknown action=unknown result=error: " +
                          root.error());
    return error(root.error());
  }
  const bool visible = window->is_visible(*root);
  native_overlay::NativeOverlayController& controller = deps.controller;
  std::optional<ForegroundProcess> foreground;

  // This branch returns on every path, so the main window is never shown by the hotkey while the
  // native overlay runs.
  if (controller.enabled() && controller.started()) {
    // A collapsed overlay opens only over the game; an expanded one collapses anywhere.
    if (!controller.expanded() && !game_in_foreground(deps.foreground, &foreground)) {
      // Counts as success, unlike the same situation without the native overlay, which ends in an
      // error below.
      return {};
    }
    if (visible) {
      // The main window must be hidden before the overlay toggles; if hiding fails, the overlay
      // keeps its state.
      if (Status hidden = hide_main_window(deps.main, "native-mode"); !hidden) {
        return hidden;
      }
    }
    (void)controller.toggle_expanded();
    return {};
  }

  if (visible) {
    Status hidden = hide_main_window(deps.main, "hotkey");
    write_hotkey_line("visible=true action=hide", hidden);
    return hidden;
  }
  if (game_in_foreground(deps.foreground, &foreground)) {
    Status shown = show_main_window_from_hotkey(deps.main, *foreground);
    write_hotkey_line("visible=false action=show", shown);
    return shown;
  }
  write_diagnostic_line("HOTKEY pressed visible=false action=show result=ignored_not_dota");
  // Returned as an error so that, as the handler's action, an ignored press starts no pause.
  return error(std::string(kDotaNotForeground));
}

}  // namespace orlu::app
