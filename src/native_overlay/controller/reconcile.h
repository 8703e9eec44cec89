// Bringing the overlay's view state in line with the latest accepted state, before every paint
// and on every state change: match changes enter the session list, the one automatic switch to a
// ready match, keys that name nothing any more are dropped, input flags whose panel closed are
// cleared, and the keyboard moves between the game and the overlay as text input starts and ends.
#pragma once

#include <cstdint>

#include "native_overlay/controller/overlay_view_state.h"
#include "native_overlay/state/records.h"

namespace orlu::native_overlay {

struct ReconcileOutcome {
  enum class Foreground : std::uint8_t { kUnchanged, kGame, kOverlay };
  // kGame: hand the foreground back to the game window, when one is known.
  Foreground foreground = Foreground::kUnchanged;
  // Whether the overlay window may be activated: exactly while some text input is active.
  bool activatable = false;
  friend bool operator==(const ReconcileOutcome&, const ReconcileOutcome&) = default;
};

// Overlay thread; `snapshot` is none when no state is stored (or the store's lock is poisoned).
ReconcileOutcome reconcile_overlay_state(OverlayViewState& state,
                                         const NativeOverlayState* snapshot);

}  // namespace orlu::native_overlay
