// The two panels drawn over the match view: one player's details and the complaint form.
#pragma once

#include <string_view>

#include "native_overlay/renderer/match_view_drawing.h"

namespace orlu::native_overlay {

// Nothing when the key names no row and no search result.
void draw_details_view(Painter& painter, const OverlayView& view, std::string_view details_key);
void draw_complaint_form(Painter& painter, const OverlayView& view);

}  // namespace orlu::native_overlay
