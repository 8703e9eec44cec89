/*
 * Names keys, builds shortcuts with a derived identifier and formats them as text. The name table
 * and the KeyCode enum expand the same list, so a key's numeric value is its index in the table,
 * and both name lookups depend on that.
 */
#include "platform/global_shortcut.h"

#include <array>
#include <string>

namespace orlu::platform {
namespace {

constexpr std::array kKeyCodeNames = {
#define ORLU_KEY_NAME(name) std::string_view(#name),
    ORLU_KEY_CODES(ORLU_KEY_NAME)
#undef ORLU_KEY_NAME
};

}  // namespace

// A value outside the enum makes at() throw std::out_of_range.
std::string_view key_code_name(KeyCode key) {
  return kKeyCodeNames.at(static_cast<std::size_t>(key));
}

std::optional<KeyCode> key_code_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKeyCodeNames.size(); ++i) {
    if (kKeyCodeNames[i] == name) {
      return static_cast<KeyCode>(i);
    }
  }
  return std::nullopt;
}

// The modifier bits go above bit 16 and the key below: Ctrl+Shift (1 | 4 = 5) with KeyD (3) gives
// 0x50003.
Shortcut make_shortcut(ModifierSet modifiers, KeyCode key) {
  const auto identifier =
      (static_cast<std::uint32_t>(modifiers.bits()) << 16) | static_cast<std::uint32_t>(key);
  return Shortcut{modifiers, key, identifier};
}

std::string describe_shortcut(const Shortcut& shortcut) {
  static constexpr std::array<std::pair<Modifier, std::string_view>, 4> kNames = {{
      {Modifier::ctrl, "Ctrl"},
      {Modifier::alt, "Alt"},
      {Modifier::shift, "Shift"},
      {Modifier::win, "Win"},
  }};
  std::string text;
  for (const auto& [modifier, name] : kNames) {
    if (shortcut.modifiers.has(modifier)) {
      text.append(name).append("+");
    }
  }
  text.append(key_code_name(shortcut.key));
  return text;
}

}  // namespace orlu::platform
