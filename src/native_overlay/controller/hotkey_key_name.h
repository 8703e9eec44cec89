// The keys of the overlay's keyboard events and the key names of hotkey capture: the text a
// pressed combination gives ("Ctrl+Shift+D"), in the words the opening-hotkey grammar accepts,
// or "pending:Ctrl+…" while only modifiers are held.
#pragma once

#include <optional>
#include <string>

#include "platform/global_shortcut.h"

namespace orlu::native_overlay {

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
  platform::KeyCode code = platform::KeyCode::KeyA;

  static constexpr OverlayKey of(platform::KeyCode key) { return {Kind::kShortcutKey, key}; }
  static constexpr OverlayKey of(Kind kind) { return {kind, platform::KeyCode::KeyA}; }

  constexpr bool is(platform::KeyCode key) const {
    return kind == Kind::kShortcutKey && code == key;
  }
  // Enter and the numeric pad's Enter, which the system reports as one key.
  constexpr bool is_enter() const {
    return kind == Kind::kEnter || is(platform::KeyCode::NumpadEnter);
  }
  constexpr bool is_modifier() const {
    return kind == Kind::kShift || kind == Kind::kCtrl || kind == Kind::kAlt ||
           kind == Kind::kLeftWin || kind == Kind::kRightWin;
  }
};

// The text of a key pressed with `held` modifiers (the pressed modifier key itself included);
// none for keys without a name. Escape is "Escape" whatever is held.
std::optional<std::string> hotkey_key_name(OverlayKey key, platform::ModifierSet held);

// The modifiers still held once `released` has gone up.
platform::ModifierSet modifiers_after_release(OverlayKey released, platform::ModifierSet held);

}  // namespace orlu::native_overlay
