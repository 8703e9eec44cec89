// What one paint of the overlay window asks of the renderer, built from the window's view state,
// the client size and the view model of the same snapshot.
#pragma once

#include <chrono>
#include <optional>

#include "native_overlay/controller/overlay_view_state.h"
#include "native_overlay/controller/overlay_window_logic.h"
#include "native_overlay/renderer/overlay_renderer.h"

namespace orlu::native_overlay {

// `open_for`: how long the window has existed (whole minutes of it are shown).
PaintRequest overlay_paint_request(const OverlayViewState& state, ClientPixels client,
                                   std::optional<OverlayView> view,
                                   std::chrono::steady_clock::duration open_for);

}  // namespace orlu::native_overlay
