// What the expanded overlay draws for a running match: the main panel with its header, the
// roster of both teams and the footer bar; the player card beside a row; and the two small cards
// shown when there is nothing else to show.
#pragma once

#include <string_view>

#include "native_overlay/renderer/draw_primitives.h"
#include "native_overlay/renderer/overlay_view.h"
#include "native_overlay/renderer/panel_rects.h"

namespace orlu::native_overlay {

// Everything a view's drawing needs besides the view itself.
struct Painter {
  Canvas& canvas;
  // Takes what stays the same from paint to paint (panel backgrounds, borders, fixed labels),
  // which the renderer may draw once and keep; it may be the same canvas as `canvas`.
  Canvas& base;
  OverlayPictures& pictures;
  ClientSize client;

  // A line that does not fit its rectangle ends in "…" rather than being cut.
  void text(std::string_view s, const TextFormat& format, const Rect& rect, const Colour& colour) {
    TextFormat ellipsized = format;
    ellipsized.ellipsis = true;
    canvas.draw_text(s, ellipsized, rect, colour);
  }
  // A line that carries a number: never cut (draw_whole_text).
  void whole(std::string_view s, const TextFormat& format, const Rect& rect, const Colour& colour) {
    draw_whole_text(canvas, s, format, rect, colour);
  }
  // An outside text and the overlay's words with a number after it (draw_text_with_tail).
  void with_tail(std::string_view head, std::string_view tail, const TextFormat& format,
                 const Rect& rect, const Colour& colour) {
    draw_text_with_tail(canvas, head, tail, format, rect, colour);
  }
};

void draw_match_view(Painter& painter, const OverlayView& view);
// The glyph, "ORLU" and "Match intelligence" at the top left of the status card and the session
// view.
void draw_compact_app_header(Painter& painter, const Rect& card);
// Nothing when no row has the key.
void draw_card_popup(Painter& painter, const OverlayView& view, std::string_view card_key);
void draw_status_card(Painter& painter, const OverlayView& view);
void draw_no_state_card(Painter& painter);
// A complaint line on two lines: the registry status (ended in "…" only when even its own line is
// too narrow) and the count under it, never cut; the count alone on the first line without a
// status.
void draw_status_and_count(Painter& painter, const ComplaintsText& line, const TextFormat& format,
                           const Rect& status_rect, const Rect& count_rect, const Colour& colour);
// One recent hero's line (picture, name, games, record, win rate), as the card popup and the
// details show it, each in its own type sizes.
void draw_recent_hero_line(Painter& painter, const RecentHeroItem& hero,
                           const RecentHeroRects& line, const TextFormat& name_format,
                           const TextFormat& figure_format);

}  // namespace orlu::native_overlay
