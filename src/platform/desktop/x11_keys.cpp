/*
 * Translates shortcut keys to X11 keysyms and back, and turns keysyms and modifier sets into the
 * key codes and masks of one keyboard. The way back searches through the way forward, so the two
 * directions cannot disagree. X11Keyboard::read copies the server's key and modifier mappings
 * once, and later lookups answer from that copy without a request. A keyboard remapped afterwards
 * therefore needs a new read.
 */
#include "platform/desktop/x11_keys.h"

#include <X11/keysym.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace orlu::platform::desktop {
namespace {

using K = KeyCode;

struct KeysymEntry {
  KeyCode key;
  std::uint32_t keysym;
};

// Keys other than letters, digits, F keys and keypad digits, which follow their ranges.
constexpr std::array<KeysymEntry, 32> kNamedKeysyms = {{
    {K::End, XK_End},
    {K::Tab, XK_Tab},
    {K::Home, XK_Home},
    {K::Comma, XK_comma},
    {K::Equal, XK_equal},
    {K::Minus, XK_minus},
    {K::Quote, XK_apostrophe},
    {K::Slash, XK_slash},
    {K::Space, XK_space},
    {K::Period, XK_period},
    {K::Delete, XK_Delete},
    {K::Insert, XK_Insert},
    {K::PageUp, XK_Prior},
    {K::ArrowUp, XK_Up},
    {K::CapsLock, XK_Caps_Lock},
    {K::PageDown, XK_Next},
    {K::Backquote, XK_grave},
    {K::Backslash, XK_backslash},
    {K::Semicolon, XK_semicolon},
    {K::Backspace, XK_BackSpace},
    {K::ArrowDown, XK_Down},
    {K::ArrowLeft, XK_Left},
    {K::NumpadAdd, XK_KP_Add},
    {K::ArrowRight, XK_Right},
    {K::BracketLeft, XK_bracketleft},
    {K::NumpadEnter, XK_KP_Enter},
    {K::BracketRight, XK_bracketright},
    {K::NumpadDivide, XK_KP_Divide},
    {K::NumpadDecimal, XK_KP_Decimal},
    {K::NumpadMultiply, XK_KP_Multiply},
    {K::NumpadSubtract, XK_KP_Subtract},
    {K::Escape, XK_Escape},
}};

// Relies on the enum and the keysyms running in the same unbroken order: KeyC is two after KeyA,
// so it gives XK_a + 2, which is XK_c. Reordering a range in ORLU_KEY_CODES would silently yield
// wrong keysyms.
std::uint32_t offset(KeyCode key, KeyCode first, std::uint32_t first_keysym) {
  return first_keysym + static_cast<std::uint32_t>(static_cast<int>(key) - static_cast<int>(first));
}

// XCB allocates replies with malloc and leaves them to the caller, hence free as the deleter. A
// failed request gives a null pointer.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

std::uint32_t key_keysym(KeyCode key) {
  if (key >= K::KeyA && key <= K::KeyZ) {
    return offset(key, K::KeyA, XK_a);
  }
  if (key >= K::Digit0 && key <= K::Digit9) {
    return offset(key, K::Digit0, XK_0);
  }
  if (key >= K::F1 && key <= K::F12) {
    return offset(key, K::F1, XK_F1);
  }
  if (key >= K::Numpad0 && key <= K::Numpad9) {
    return offset(key, K::Numpad0, XK_KP_0);
  }
  for (const KeysymEntry& entry : kNamedKeysyms) {
    if (entry.key == key) {
      return entry.keysym;
    }
  }
  // 0 is X11's "no symbol", which keysym_key and keycode_for both treat as no key.
  return 0;
}

std::optional<KeyCode> keysym_key(std::uint32_t keysym) {
  if (keysym == 0) {
    return std::nullopt;
  }
  static constexpr KeyCode kAll[] = {
#define ORLU_KEY_ENTRY(name) K::name,
      ORLU_KEY_CODES(ORLU_KEY_ENTRY)
#undef ORLU_KEY_ENTRY
  };
  for (const KeyCode key : kAll) {
    if (key_keysym(key) == keysym) {
      return key;
    }
  }
  return std::nullopt;
}

std::optional<X11Keyboard> X11Keyboard::read(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  X11Keyboard keyboard;
  keyboard.min_keycode_ = setup->min_keycode;
  // X11 key codes start at 8 or higher, so the count is at most 255 - 8 + 1 = 248 and fits in 8
  // bits.
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  ReplyPtr<xcb_get_keyboard_mapping_reply_t> mapping(
      xcb_get_keyboard_mapping_reply(
          connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr),
      &std::free);
  if (!mapping) {
    return std::nullopt;
  }
  keyboard.keysyms_per_code_ = mapping->keysyms_per_keycode;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
  keyboard.keysyms_.assign(keysyms, keysyms + length);

  ReplyPtr<xcb_get_modifier_mapping_reply_t> modifiers(
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
      &std::free);
  if (!modifiers) {
    return std::nullopt;
  }
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
  const int per_modifier = modifiers->keycodes_per_modifier;
  // Needs keysyms_ filled, so it runs after the first reply is copied. The modifier reply is eight
  // rows of per_modifier key codes: if Num_Lock sits on a code found in row 4, the mask is 1 << 4
  // = 16, which is Mod2.
  auto mask_of = [&](std::uint32_t keysym, std::uint16_t fallback) -> std::uint16_t {
    const std::optional<xcb_keycode_t> code = keyboard.keycode_for(keysym);
    if (!code) {
      return fallback;
    }
    // Modifiers 3..7 are Mod1..Mod5; Shift, Lock and Control are fixed.
    for (int modifier = 3; modifier < 8; ++modifier) {
      for (int i = 0; i < per_modifier; ++i) {
        if (codes[modifier * per_modifier + i] == *code) {
          return static_cast<std::uint16_t>(1u << modifier);
        }
      }
    }
    return fallback;
  };
  keyboard.alt_ = mask_of(XK_Alt_L, XCB_MOD_MASK_1);
  keyboard.super_ = mask_of(XK_Super_L, XCB_MOD_MASK_4);
  keyboard.num_lock_ = mask_of(XK_Num_Lock, XCB_MOD_MASK_2);
  return keyboard;
}

std::optional<xcb_keycode_t> X11Keyboard::keycode_for(std::uint32_t keysym) const {
  // Unused slots of the mapping hold 0, so searching for 0 would find an unrelated key. The second
  // test keeps the division below from dividing by zero.
  if (keysym == 0 || keysyms_per_code_ == 0) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < keysyms_.size(); ++i) {
    if (keysyms_[i] == keysym) {
      // The list is flat, with keysyms_per_code_ entries for each key code: with 7 per code and a
      // lowest code of 8, index 38 belongs to code 8 + 38 / 7 = 13.
      return static_cast<xcb_keycode_t>(min_keycode_ + i / keysyms_per_code_);
    }
  }
  return std::nullopt;
}

// Control and Shift have fixed bits, while Alt and Win use the bits that read found. Ctrl+Alt with
// Alt on Mod1 gives 4 | 8 = 12.
std::uint16_t X11Keyboard::modifier_mask(ModifierSet modifiers) const {
  std::uint16_t mask = 0;
  if (modifiers.has(Modifier::ctrl)) {
    mask |= XCB_MOD_MASK_CONTROL;
  }
  if (modifiers.has(Modifier::shift)) {
    mask |= XCB_MOD_MASK_SHIFT;
  }
  if (modifiers.has(Modifier::alt)) {
    mask |= alt_;
  }
  if (modifiers.has(Modifier::win)) {
    mask |= super_;
  }
  return mask;
}

}  // namespace orlu::platform::desktop
