// Bringing the overlay's view state in line with the latest accepted state, before every paint
// and on every state change: match changes enter the session list, the one automatic switch to a
// ready match, keys that name nothing any more are dropped, an input whose field is no longer
// shown ends, and one the page begins takes the keyboard.
#pragma once

#include "native_overlay/controller/overlay_view_state.h"
#include "native_overlay/state/records.h"

namespace orlu::native_overlay {

struct ReconcileOutcome {
  // The page began an input (hotkey capture, the console path): the overlay takes the keyboard.
  bool take_keyboard = false;
  friend bool operator==(const ReconcileOutcome&, const ReconcileOutcome&) = default;
};

// Overlay thread; `snapshot` is none when no state is stored (or the store's lock is poisoned).
ReconcileOutcome reconcile_overlay_state(OverlayViewState& state,
                                         const NativeOverlayState* snapshot);

}  // namespace orlu::native_overlay
