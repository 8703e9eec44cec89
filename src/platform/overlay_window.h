// The native overlay's window as the overlay's portable logic sees it: the operations it asks of
// the window, the poster of the window's two private messages, and the keys the window reports.
// The platform's overlay window implements the two interfaces; tests use fakes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/global_shortcut.h"
#include "support/window_handle.h"

namespace orlu::platform {

// Posts the overlay window's two private messages; false when the post failed. Any thread.
class OverlayWindowMessages {
 public:
  virtual ~OverlayWindowMessages() = default;
  virtual bool post_toggle(WindowHandle overlay_window) = 0;
  virtual bool post_state_changed(WindowHandle overlay_window) = 0;
};

// What the overlay's logic asks of its window. Overlay thread only.
class OverlayWindow {
 public:
  virtual ~OverlayWindow() = default;
  // Schedules a repaint of the whole window.
  virtual void repaint() = 0;
  // Whether clicking the window may activate it (give it the keyboard); written only on change.
  virtual void set_activatable(bool activatable) = 0;
  // Brings the overlay window to the foreground.
  virtual void focus_overlay() = 0;
  // Hands the foreground back to the game window, when one is known.
  virtual void focus_game() = 0;
  // Makes the window take mouse input again and re-places it over the game window now.
  virtual void follow_game_window() = 0;
};

// A key as the overlay window reports it: one the shortcut grammar names, or one of the few
// other keys the overlay reacts to.
struct OverlayKey {
  enum class Kind : std::uint8_t {
    kShortcutKey,  // `code` names it
    kEnter,
    kShift,
    kCtrl,
    kAlt,
    kLeftWin,
    kRightWin,
    kOther,  // any key without a name here (Pause, Print Screen, F13, ...)
  };
  Kind kind = Kind::kOther;
  KeyCode code = KeyCode::KeyA;

  static constexpr OverlayKey of(KeyCode key) { return {Kind::kShortcutKey, key}; }
  static constexpr OverlayKey of(Kind kind) { return {kind, KeyCode::KeyA}; }

  constexpr bool is(KeyCode key) const { return kind == Kind::kShortcutKey && code == key; }
  // Enter and the numeric pad's Enter, which the system reports as one key.
  constexpr bool is_enter() const { return kind == Kind::kEnter || is(KeyCode::NumpadEnter); }
  // The modifier this key is, if it is one (either Win key is the one Win modifier).
  constexpr std::optional<Modifier> modifier() const {
    switch (kind) {
      case Kind::kShift:
        return Modifier::shift;
      case Kind::kCtrl:
        return Modifier::ctrl;
      case Kind::kAlt:
        return Modifier::alt;
      case Kind::kLeftWin:
      case Kind::kRightWin:
        return Modifier::win;
      default:
        return std::nullopt;
    }
  }
  constexpr bool is_modifier() const { return modifier().has_value(); }
};

}  // namespace orlu::platform
