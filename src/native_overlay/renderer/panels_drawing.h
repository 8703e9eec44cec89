// The session (home) view and the panels that open over the main panel: registry search,
// settings, own complaints, and the footer's changelog and feedback popovers.
#pragma once

#include "native_overlay/renderer/match_view_drawing.h"
#include "native_overlay/renderer/session_context.h"

namespace orlu::native_overlay {

// `view` is null while no state is stored.
void draw_session_view(Painter& painter, const OverlayView* view,
                       const OverlaySessionContext& context);
void draw_search_panel(Painter& painter, const OverlayView& view);
void draw_settings_panel(Painter& painter, const OverlayView& view);
void draw_my_complaints_panel(Painter& painter, const OverlayView& view);
void draw_changelog_popover(Painter& painter, const OverlayView& view);
void draw_feedback_popover(Painter& painter, const OverlayView& view);

}  // namespace orlu::native_overlay
