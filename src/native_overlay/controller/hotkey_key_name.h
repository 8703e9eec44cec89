// The key names of hotkey capture: the text a pressed combination gives ("Ctrl+Shift+D"), in the
// words the opening-hotkey grammar accepts, or "pending:Ctrl+…" while only modifiers are held.
#pragma once

#include <optional>
#include <string>

#include "platform/global_shortcut.h"
#include "platform/overlay_window.h"

namespace orlu::native_overlay {

using platform::OverlayKey;

// The text of a key pressed with `held` modifiers (the pressed modifier key itself included);
// none for keys without a name. Escape is "Escape" whatever is held.
std::optional<std::string> hotkey_key_name(OverlayKey key, platform::ModifierSet held);

// The modifiers still held once `released` has gone up.
platform::ModifierSet modifiers_after_release(OverlayKey released, platform::ModifierSet held);

}  // namespace orlu::native_overlay
