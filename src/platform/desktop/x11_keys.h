// Keys and modifiers of shortcuts as X11 sees them: keysyms, key codes and modifier masks.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/global_shortcut.h"

namespace orlu::platform::desktop {

// The keysym that names `key` on a US layout (letters lower case, keypad keys as KP_*).
std::uint32_t key_keysym(KeyCode key);
// The key a keysym names by the same table (lower-case letters); none for other keysyms.
std::optional<KeyCode> keysym_key(std::uint32_t keysym);

// The keyboard's mapping of key codes to keysyms and of modifier bits to key codes, read once.
class X11Keyboard {
 public:
  // Reads the mappings from the server; none when a request fails.
  static std::optional<X11Keyboard> read(xcb_connection_t* connection);

  // The first key code that yields `keysym`, or none.
  std::optional<xcb_keycode_t> keycode_for(std::uint32_t keysym) const;
  // The modifier mask for a set (Ctrl, Shift, Alt = the modifier holding Alt_L, Win = the one
  // holding Super_L; Mod1 and Mod4 when the map does not say).
  std::uint16_t modifier_mask(ModifierSet modifiers) const;
  // The mask of the modifier holding Num_Lock (Mod2 when the map does not say).
  std::uint16_t num_lock_mask() const { return num_lock_; }

 private:
  std::uint8_t min_keycode_ = 0;
  std::uint8_t keysyms_per_code_ = 0;
  std::vector<std::uint32_t> keysyms_;
  std::uint16_t alt_ = XCB_MOD_MASK_1;
  std::uint16_t super_ = XCB_MOD_MASK_4;
  std::uint16_t num_lock_ = XCB_MOD_MASK_2;
};

}  // namespace orlu::platform::desktop
