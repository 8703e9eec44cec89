// System-wide keyboard shortcuts: the keys (by their W3C UI Events "code" names), the modifier
// set, and the service that registers shortcuts and reports their presses and releases.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "support/result.h"

namespace orlu::platform {

// Every key a shortcut can name, declared once: the enum and the code-name table come from here.
// clang-format off
#define ORLU_KEY_CODES(X)                                                                       \
  X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK)       \
  X(KeyL) X(KeyM) X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV)       \
  X(KeyW) X(KeyX) X(KeyY) X(KeyZ) X(Digit0) X(Digit1) X(Digit2) X(Digit3) X(Digit4) X(Digit5)   \
  X(Digit6) X(Digit7) X(Digit8) X(Digit9) X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) \
  X(F10) X(F11) X(F12) X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5)        \
  X(Numpad6) X(Numpad7) X(Numpad8) X(Numpad9) X(End) X(Tab) X(Home) X(Comma) X(Equal) X(Minus)  \
  X(Quote) X(Slash) X(Space) X(Period) X(Delete) X(Insert) X(PageUp) X(ArrowUp) X(CapsLock)     \
  X(PageDown) X(Backquote) X(Backslash) X(Semicolon) X(Backspace) X(ArrowDown) X(ArrowLeft)     \
  X(NumpadAdd) X(ArrowRight) X(BracketLeft) X(NumpadEnter) X(BracketRight) X(NumpadDivide)      \
  X(NumpadDecimal) X(NumpadMultiply) X(NumpadSubtract) X(Escape)
// clang-format on

enum class KeyCode : std::uint16_t {
#define ORLU_KEY_ENUM(name) name,
  ORLU_KEY_CODES(ORLU_KEY_ENUM)
#undef ORLU_KEY_ENUM
};

// The W3C code name of a key ("KeyD", "Numpad5", "Escape").
std::string_view key_code_name(KeyCode key);
// The key with this exact code name, or none.
std::optional<KeyCode> key_code_from_name(std::string_view name);

enum class Modifier : std::uint8_t { ctrl = 1, alt = 2, shift = 4, win = 8 };

class ModifierSet {
 public:
  constexpr ModifierSet() = default;
  constexpr ModifierSet(std::initializer_list<Modifier> modifiers) {
    for (const Modifier m : modifiers) {
      bits_ = static_cast<std::uint8_t>(bits_ | static_cast<std::uint8_t>(m));
    }
  }
  constexpr bool has(Modifier m) const { return (bits_ & static_cast<std::uint8_t>(m)) != 0; }
  constexpr void add(Modifier m) {
    bits_ = static_cast<std::uint8_t>(bits_ | static_cast<std::uint8_t>(m));
  }
  constexpr std::uint8_t bits() const { return bits_; }
  constexpr bool empty() const { return bits_ == 0; }
  friend constexpr bool operator==(ModifierSet, ModifierSet) = default;

 private:
  std::uint8_t bits_ = 0;
};

// A shortcut as the service registers and reports it. The identifier is derived from the
// modifiers and the key, so equal combinations always carry equal identifiers.
struct Shortcut {
  ModifierSet modifiers;
  KeyCode key = KeyCode::KeyA;
  std::uint32_t identifier = 0;

  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

Shortcut make_shortcut(ModifierSet modifiers, KeyCode key);

// "Ctrl+Shift+KeyD": for error texts and diagnostics.
std::string describe_shortcut(const Shortcut& shortcut);

enum class ShortcutState { pressed, released };

// Called for every press and release of a registered shortcut, on the service's event thread.
using ShortcutEventHandler = std::function<void(const Shortcut&, ShortcutState)>;

class GlobalShortcutService {
 public:
  virtual ~GlobalShortcutService() = default;
  // Both may be called from any thread; they return once the system has answered.
  virtual Status register_shortcut(const Shortcut& shortcut) = 0;
  virtual Status unregister_shortcut(const Shortcut& shortcut) = 0;
};

}  // namespace orlu::platform
