/*
 * Gathers the view state, client size, view model and open time into the one request a paint hands
 * to the renderer.
 */
#include "native_overlay/window/paint_request.h"

#include <utility>

namespace orlu::native_overlay {

PaintRequest overlay_paint_request(const OverlayViewState& state, ClientPixels client,
                                   std::optional<OverlayView> view,
                                   std::chrono::steady_clock::duration open_for) {
  PaintRequest request;
  request.width = static_cast<std::uint32_t>(client.width);
  request.height = static_cast<std::uint32_t>(client.height);
  request.scale = client.scale;
  request.expanded = state.expanded;
  request.details_key = state.details_key;
  request.expanded_card_key = state.expanded_card_key;
  request.context.tracked_match_id = state.tracked_match_id;
  request.context.session_match_ids = state.session_match_ids;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(open_for).count();
  // A negative or zero duration counts as 0 minutes, which also keeps the unsigned cast from
  // wrapping; 119 seconds give 1.
  request.context.minutes_open = seconds > 0 ? static_cast<std::uint64_t>(seconds) / 60 : 0;
  request.context.session_view = state.session_view;
  // Read before the view is moved into the request below; without a view the match is not ready.
  request.context.match_ready =
      view && view->lifecycle_state == NativeOverlayLifecycleState::kReady;
  request.view = std::move(view);
  return request;
}

}  // namespace orlu::native_overlay
