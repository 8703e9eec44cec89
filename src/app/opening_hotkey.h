// The opening hotkey: its text grammar, the record that holds the one in force, and changing it
// against the global-shortcut service with rollback.
#pragma once

#include <string>
#include <string_view>

#include "platform/global_shortcut.h"
#include "support/guarded.h"
#include "support/result.h"

namespace orlu::app {

using OpeningHotkeyShortcut = platform::Shortcut;

inline constexpr std::string_view kDefaultOpeningHotkey = "Ctrl+Shift+D";
inline constexpr std::string_view kInvalidOpeningHotkey = "invalid opening hotkey";
inline constexpr std::string_view kHotkeyStateUnavailable = "hotkey state unavailable";
inline constexpr std::string_view kHotkeyChangedConcurrently =
    "opening hotkey changed concurrently";

// "Mod+...+Key": modifiers among Ctrl, Alt, Shift, Win, each at most once and in that order,
// then one key word. Neither trimmed nor case-folded.
Result<OpeningHotkeyShortcut> parse_opening_hotkey(std::string_view text);

// The shortcut with no modifiers and the key Escape.
OpeningHotkeyShortcut escape_shortcut();

struct OpeningHotkeyState {
  std::string text;
  OpeningHotkeyShortcut shortcut;

  // "Ctrl+Shift+D" and its parsed shortcut.
  OpeningHotkeyState();
  OpeningHotkeyState(std::string text_value, OpeningHotkeyShortcut shortcut_value)
      : text(std::move(text_value)), shortcut(shortcut_value) {}
};

using OpeningHotkeyGuard = Guarded<OpeningHotkeyState>;

// The stored text. Any thread; holds the lock only to copy.
Result<std::string> read_opening_hotkey(OpeningHotkeyGuard& state);

// Stores `next` when the record still equals `before`.
Status commit_opening_hotkey(OpeningHotkeyGuard& state, const OpeningHotkeyState& before,
                             const OpeningHotkeyState& next);

// Registers the new shortcut, unregisters the old one, then commits; every failure leaves the
// record unchanged and, where the service allows, the old shortcut registered. Replies the text
// in force afterwards. The lock is never held while the service is called.
Result<std::string> apply_opening_hotkey(OpeningHotkeyGuard& state,
                                         platform::GlobalShortcutService& service,
                                         std::string_view hotkey);

}  // namespace orlu::app
