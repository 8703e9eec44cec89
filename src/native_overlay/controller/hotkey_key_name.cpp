#include "native_overlay/controller/hotkey_key_name.h"

#include <array>
#include <string_view>
#include <utility>

namespace orlu::native_overlay {
namespace {

using platform::KeyCode;
using platform::Modifier;
using platform::ModifierSet;

constexpr std::array<std::pair<Modifier, std::string_view>, 4> kModifierNames = {{
    {Modifier::ctrl, "Ctrl"},
    {Modifier::alt, "Alt"},
    {Modifier::shift, "Shift"},
    {Modifier::win, "Win"},
}};

// The grammar's key word of a named key: a letter or digit alone, else its code name.
std::optional<std::string> key_part(KeyCode key) {
  const auto index = static_cast<int>(key);
  if (index >= static_cast<int>(KeyCode::KeyA) && index <= static_cast<int>(KeyCode::KeyZ)) {
    return std::string(1, static_cast<char>('A' + (index - static_cast<int>(KeyCode::KeyA))));
  }
  if (index >= static_cast<int>(KeyCode::Digit0) && index <= static_cast<int>(KeyCode::Digit9)) {
    return std::string(1, static_cast<char>('0' + (index - static_cast<int>(KeyCode::Digit0))));
  }
  if (key == KeyCode::NumpadEnter) {
    return std::nullopt;  // the system's Enter, which has no name
  }
  return std::string(platform::key_code_name(key));
}

}  // namespace

std::optional<std::string> hotkey_key_name(OverlayKey key, ModifierSet held) {
  if (key.is(KeyCode::Escape)) {
    return std::string("Escape");
  }
  std::string key_text;
  if (key.kind == OverlayKey::Kind::kShortcutKey) {
    std::optional<std::string> part = key_part(key.code);
    if (!part) {
      return std::nullopt;
    }
    key_text = std::move(*part);
  } else if (!key.is_modifier()) {
    return std::nullopt;
  }
  std::string text;
  for (const auto& [modifier, name] : kModifierNames) {
    if (held.has(modifier)) {
      text.append(name).append("+");
    }
  }
  if (!key_text.empty()) {
    return text + key_text;
  }
  return "pending:" + text + "…";
}

ModifierSet modifiers_after_release(OverlayKey released, ModifierSet held) {
  const std::optional<Modifier> gone = released.modifier();
  ModifierSet left;
  for (const auto& [modifier, name] : kModifierNames) {
    if (held.has(modifier) && modifier != gone) {
      left.add(modifier);
    }
  }
  return left;
}

}  // namespace orlu::native_overlay
