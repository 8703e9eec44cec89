// The overlay's hit map: for one client size, mode, view and window view state, the ordered list
// of (rectangle, control) entries. A point hits the first entry that contains it, and no entry
// means the point is not the overlay's, so the union of the entries is also the window's input
// region: everything else lets clicks through to the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "native_overlay/renderer/hit_target.h"
#include "native_overlay/renderer/overlay_screen.h"
#include "native_overlay/renderer/overlay_view.h"
#include "native_overlay/renderer/panel_rects.h"
#include "support/geometry.h"

namespace orlu::native_overlay {

struct OverlayLayoutInput {
  ClientSize client;
  bool expanded = false;
  const OverlayView* view = nullptr;  // none while no state is stored
  std::optional<std::string_view> details_key;
  std::optional<std::string_view> expanded_card_key;
  std::optional<std::uint64_t> tracked_match_id;
  bool session_view = true;
};

// `text` points into the view or the keys of the input, which must outlive the list.
struct HitEntry {
  Rect rect;
  HitKind kind = HitKind::kToggleExpanded;
  std::string_view text;
};
using HitList = std::vector<HitEntry>;

HitList overlay_hit_list(const OverlayLayoutInput& input);

// The first entry containing the point, or none.
std::optional<OverlayHitTarget> hit_test(const HitList& hits, Point point);

// The control under a point in DIP: hit_test over overlay_hit_list.
std::optional<OverlayHitTarget> layout_overlay(const OverlayLayoutInput& input, Point point);

// The entries' rectangles cut to the client area, empty ones left out.
std::vector<Rect> input_region(const HitList& hits, ClientSize client);

// The whole pixels of a client of `width` x `height` pixels at `scale` pixels per DIP whose
// points (x / scale, y / scale) lie in the rectangle; none when no pixel does.
std::optional<PixelRect> rect_pixels(const Rect& rect, std::int32_t width, std::int32_t height,
                                     double scale);

// The same region in whole pixels of a client of `width` x `height` pixels at `scale` pixels per
// DIP: a pixel (x, y) is inside exactly when the point (x / scale, y / scale) hits an entry.
std::vector<PixelRect> input_region_pixels(const HitList& hits, std::int32_t width,
                                           std::int32_t height, double scale);

}  // namespace orlu::native_overlay
