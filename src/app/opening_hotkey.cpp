/*
 * Parses the opening hotkey's text and swaps the active shortcut for a new one. A change runs in
 * steps: parse, copy the stored record, register the new shortcut, unregister the old one, commit.
 * The lock is released between the copy and the commit, so the commit compares the record with
 * that copy and refuses if another change came between. Each later step that fails tries to undo
 * the service calls made before it.
 */
#include "app/opening_hotkey.h"

#include <array>
#include <vector>

namespace orlu::app {
namespace {

using platform::KeyCode;
using platform::Modifier;
using platform::ModifierSet;

// The array order is the order the grammar demands, because parse_opening_hotkey walks it once
// from front to back.
constexpr std::array<std::pair<std::string_view, Modifier>, 4> kModifierWords = {{
    {"Ctrl", Modifier::ctrl},
    {"Alt", Modifier::alt},
    {"Shift", Modifier::shift},
    {"Win", Modifier::win},
}};

// Single letters and digits name KeyA..KeyZ and Digit0..Digit9; every later key is named by its
// own code name, except Escape, which is kept for the Escape shortcut.
static_assert(KeyCode::Digit9 < KeyCode::F1 && KeyCode::KeyZ < KeyCode::Digit0);

// Letters must be upper case: "D" gives KeyA + 3, while "d" goes on to the name lookup below.
std::optional<KeyCode> parse_key_word(std::string_view word) {
  if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + (word[0] - 'A'));
  }
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit0) + (word[0] - '0'));
  }
  const std::optional<KeyCode> key = platform::key_code_from_name(word);
  // Letters and digits sort before F1 and already have their one-character words, so a second
  // spelling by code name is refused. This comparison relies on the key order asserted above.
  if (key && *key >= KeyCode::F1 && *key != KeyCode::Escape) {
    return key;
  }
  return std::nullopt;
}

// Returns at least one piece, so the caller may use back() unchecked. "Ctrl+" gives "Ctrl" and an
// empty piece, which later fails as a key word. The pieces are views into `text` and must not
// outlive it.
std::vector<std::string_view> split_at_plus(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
}

}  // namespace

Result<OpeningHotkeyShortcut> parse_opening_hotkey(std::string_view text) {
  const std::vector<std::string_view> pieces = split_at_plus(text);
  const std::string_view key_word = pieces.back();
  // The modifier words must be the canonical list filtered to those present, piece by piece.
  ModifierSet modifiers;
  std::size_t next_piece = 0;
  const std::size_t modifier_count = pieces.size() - 1;
  // Each word is tried once, so a wrong order or a repeat leaves pieces unmatched. In
  // "Shift+Ctrl+D" the walk passes Ctrl, matches Shift, and ends with one of two modifiers
  // consumed, which is an error.
  for (const auto& [word, modifier] : kModifierWords) {
    if (next_piece < modifier_count && pieces[next_piece] == word) {
      modifiers.add(modifier);
      ++next_piece;
    }
  }
  if (next_piece != modifier_count) {
    return error(std::string(kInvalidOpeningHotkey));
  }
  const std::optional<KeyCode> key = parse_key_word(key_word);
  if (!key) {
    return error(std::string(kInvalidOpeningHotkey));
  }
  return platform::make_shortcut(modifiers, *key);
}

OpeningHotkeyShortcut escape_shortcut() {
  return platform::make_shortcut({}, KeyCode::Escape);
}

OpeningHotkeyState::OpeningHotkeyState()
    : text(kDefaultOpeningHotkey),
      shortcut(platform::make_shortcut({Modifier::ctrl, Modifier::shift}, KeyCode::KeyD)) {}

Result<std::string> read_opening_hotkey(OpeningHotkeyGuard& state) {
  auto held = state.lock();
  if (!held) {
    return error(std::string(kHotkeyStateUnavailable));
  }
  return (*held)->text;
}

Status commit_opening_hotkey(OpeningHotkeyGuard& state, const OpeningHotkeyState& before,
                             const OpeningHotkeyState& next) {
  auto held = state.lock();
  if (!held) {
    return error(std::string(kHotkeyStateUnavailable));
  }
  OpeningHotkeyState& stored = **held;
  // Both fields must match the caller's earlier copy; a difference means another change was stored
  // while the lock was free.
  if (stored.shortcut != before.shortcut || stored.text != before.text) {
    return error(std::string(kHotkeyChangedConcurrently));
  }
  stored = next;
  return {};
}

Result<std::string> apply_opening_hotkey(OpeningHotkeyGuard& state,
                                         platform::GlobalShortcutService& service,
                                         std::string_view hotkey) {
  Result<OpeningHotkeyShortcut> parsed = parse_opening_hotkey(hotkey);
  if (!parsed) {
    return error(parsed.error());
  }
  const OpeningHotkeyState next(std::string(hotkey), *parsed);

  // Stays empty when the requested shortcut is already the stored one. The service is then left
  // alone and the stored text is the reply.
  std::optional<OpeningHotkeyState> before;
  {
    auto held = state.lock();
    if (!held) {
      return error(std::string(kHotkeyStateUnavailable));
    }
    if ((*held)->shortcut != next.shortcut) {
      before = **held;
    }
  }
  if (!before) {
    return read_opening_hotkey(state);
  }

  // The new shortcut is registered before the old one is given up, so a refusal here leaves the
  // old one working.
  if (Status registered = service.register_shortcut(next.shortcut); !registered) {
    return error(registered.error());
  }
  // If the old shortcut cannot be released, the new one is taken back, so that the service matches
  // the unchanged record.
  if (Status unregistered = service.unregister_shortcut(before->shortcut); !unregistered) {
    (void)service.unregister_shortcut(next.shortcut);
    return error(unregistered.error());
  }
  Status committed = commit_opening_hotkey(state, *before, next);
  if (committed) {
    return next.text;
  }
  // Another change won: put the service back to the shortcut now stored.
  OpeningHotkeyShortcut stored_shortcut;
  {
    auto held = state.lock();
    if (!held) {
      return error(std::string(kHotkeyStateUnavailable));
    }
    // Read afresh, because `before` is out of date once the commit has been refused. The caller
    // still gets the commit's error after the service is put back.
    stored_shortcut = (*held)->shortcut;
  }
  (void)service.unregister_shortcut(next.shortcut);
  (void)service.register_shortcut(stored_shortcut);
  return error(committed.error());
}

}  // namespace orlu::app
