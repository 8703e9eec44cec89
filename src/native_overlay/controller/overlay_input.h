// The overlay's clicks and keys turned into effects: actions for the page, changes of the view
// state, and requests to its window (repaint, take the keyboard, flip `expanded`). Pure: each
// function reads the snapshot it is given and changes only the view state.
#pragma once

#include <optional>
#include <vector>

#include "native_overlay/controller/hotkey_key_name.h"
#include "native_overlay/controller/overlay_action.h"
#include "native_overlay/controller/overlay_view_state.h"
#include "native_overlay/renderer/hit_map.h"
#include "native_overlay/state/records.h"

namespace orlu::native_overlay {

struct InputOutcome {
  std::vector<NativeOverlayAction> actions;  // to send, in order
  bool toggle_expanded = false;              // ask the controller to flip `expanded`
  bool take_keyboard = false;                // an input began: the window takes the keyboard
  bool follow_game_window = false;           // re-place the window over the game
  bool repaint = false;
  bool handled = true;  // false: the window's default handling gets the event
};

// The text-input test: an input holds the keyboard and its field is still drawn. False
// without a state.
bool text_input_active(const OverlayViewState& state, const NativeOverlayState* snapshot);

// The layout input of the view state for one hit test or paint.
OverlayLayoutInput layout_input(const OverlayViewState& state, ClientSize client,
                                const OverlayView* view);

// Each event below first ends an input whose field the overlay no longer draws over `snapshot`,
// and afterwards the input that an action it sends closes or covers, or whose field it no longer
// draws after the event (text_input.h).

// A released click on `target` (none: nothing under the point).
InputOutcome overlay_click(OverlayViewState& state, const NativeOverlayState* snapshot,
                           const std::optional<OverlayHitTarget>& target);

// `expanded` has flipped to `expanded_now`; collapsing closes every panel.
InputOutcome overlay_toggled(OverlayViewState& state, const NativeOverlayState* snapshot,
                             bool expanded_now);

// A key press with the modifiers held after it.
InputOutcome overlay_key_down(OverlayViewState& state, const NativeOverlayState* snapshot,
                              OverlayKey key, platform::ModifierSet held);

// A key release with the modifiers held before it; only modifier keys during hotkey capture.
InputOutcome overlay_key_up(OverlayViewState& state, const NativeOverlayState* snapshot,
                            OverlayKey key, platform::ModifierSet held);

// One character typed, a whole code point (also outside the Basic Multilingual Plane); always
// handled.
InputOutcome overlay_char(OverlayViewState& state, const NativeOverlayState* snapshot,
                          char32_t character);

// The UTF-8 text of a typed character, or none for control characters and for what is no
// Unicode scalar value (surrogates, beyond U+10FFFF).
std::optional<std::string> typed_character(char32_t character);

}  // namespace orlu::native_overlay
