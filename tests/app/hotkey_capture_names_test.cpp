#include <gtest/gtest.h>

#include "app/opening_hotkey.h"
#include "native_overlay/controller/hotkey_key_name.h"

namespace orlu::app {
namespace {

using platform::KeyCode;
using platform::Modifier;
using platform::ModifierSet;

// What the overlay captures is what the opening hotkey accepts: every named key, with any
// modifiers, reads back as the same shortcut.
TEST(HotkeyCaptureNames, ParseAsTheSameShortcut) {
  const ModifierSet held[] = {{},
                              {Modifier::ctrl, Modifier::shift},
                              {Modifier::alt},
                              {Modifier::ctrl, Modifier::alt, Modifier::shift, Modifier::win}};
  int named = 0;
  for (int index = 0; index <= static_cast<int>(KeyCode::Escape); ++index) {
    const auto key = static_cast<KeyCode>(index);
    for (const ModifierSet modifiers : held) {
      const auto name =
          native_overlay::hotkey_key_name(native_overlay::OverlayKey::of(key), modifiers);
      if (key == KeyCode::Escape || key == KeyCode::NumpadEnter) {
        // Escape ends the capture and the system's Enter has no name: neither is a hotkey.
        EXPECT_TRUE(!name || !parse_opening_hotkey(*name).ok()) << *name;
        continue;
      }
      ASSERT_TRUE(name) << platform::key_code_name(key);
      const Result<OpeningHotkeyShortcut> parsed = parse_opening_hotkey(*name);
      ASSERT_TRUE(parsed.ok()) << *name;
      EXPECT_EQ(*parsed, platform::make_shortcut(modifiers, key)) << *name;
      ++named;
    }
  }
  EXPECT_EQ(named, 4 * (static_cast<int>(KeyCode::Escape) - 1));
}

}  // namespace
}  // namespace orlu::app
