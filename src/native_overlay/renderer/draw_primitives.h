// The shapes the overlay's views are made of, composed from the canvas calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "native_overlay/renderer/overlay_pictures.h"
#include "native_overlay/state/records.h"
#include "platform/canvas.h"

namespace orlu::native_overlay {

using platform::Canvas;
using platform::Colour;

using platform::TextFormat;

// Moves left and top in by the first two amounts and right and bottom in by the last two.
Rect inset(const Rect& rect, double left, double top, double right, double bottom);
inline Rect inset(const Rect& rect, double all) {
  return inset(rect, all, all, all, all);
}

// The format at which a text fits `width`: its own size, or smaller by half sizes down to
// `smallest`; past that, when `whole`, as much smaller as it takes.
TextFormat fitted_format(Canvas& canvas, std::string_view text, const TextFormat& format,
                         double width, float smallest, bool whole);
// The rectangle of a text shrunk from `format` to `fitted`: moved down by half of what it
// shrank, so that the line keeps its middle.
Rect fitted_rect(const Rect& rect, const TextFormat& format, const TextFormat& fitted);

// A button's label on one line, centred across and down the button: inside it less 4 DIP on each
// side, shrunk by half sizes (to 8 at the least) until it fits, then ended in "…" if it still
// does not.
void draw_button_label(Canvas& canvas, std::string_view label, const TextFormat& format,
                       const Rect& button, const Colour& colour);

// A line that carries a number and is never cut: shrunk until it fits its rectangle.
void draw_whole_text(Canvas& canvas, std::string_view text, const TextFormat& format,
                     const Rect& rect, const Colour& colour);

// An outside text followed by the overlay's words that carry a number ("Тень" and
// " · Dota ID 100000009"): the words are never cut; where both do not fit, the outside text is
// shortened and ends in "…".
void draw_text_with_tail(Canvas& canvas, std::string_view head, std::string_view tail,
                         const TextFormat& format, const Rect& rect, const Colour& colour);

// A line the user is typing: whole when it fits, otherwise "…" and the longest end of it that
// fits, so that what was typed last stays in sight.
void draw_typed_text(Canvas& canvas, std::string_view text, const TextFormat& format,
                     const Rect& rect, const Colour& colour);

// A one-DIP rounded border drawn half a DIP inside the rectangle.
void stroke_rounded_rect(Canvas& canvas, const Rect& rect, double radius, const Colour& colour);
void draw_inset_box(Canvas& canvas, const Rect& rect, const Colour& border);
void draw_button(Canvas& canvas, const Rect& rect, const Colour& border);
// The shape of a button that takes no click (a coming feature, a list entry, a header drawn
// where its buttons do nothing): flat and dim, so that only live controls look live.
void draw_inactive_box(Canvas& canvas, const Rect& rect);
void draw_toggle_button(Canvas& canvas, const Rect& rect, const Colour& normal_border,
                        const Colour& active_border, bool active);
void draw_card(Canvas& canvas, const Rect& rect, const Colour& fill, const Colour& border);
void draw_hidden_profile_box(Canvas& canvas, const Rect& rect, const TextFormat& format,
                             const Colour& text, const Colour& border);

// An embedded picture fitted inside the rectangle, centred, keeping its aspect ratio; false
// when the picture is missing or does not decode.
bool draw_asset_image(Canvas& canvas, OverlayPictures& pictures, std::string_view key,
                      const Rect& rect);
// A box filled with `box_colour` and, when a key is given, its picture fitted inside.
void draw_image_box(Canvas& canvas, OverlayPictures& pictures,
                    const std::optional<std::string>& key, const Rect& rect,
                    const Colour& box_colour);
// A downloaded avatar stretched over the rectangle, when it is ready.
void draw_avatar(Canvas& canvas, OverlayPictures& pictures, std::string_view url, const Rect& rect);
void draw_app_glyph(Canvas& canvas, OverlayPictures& pictures, const Rect& rect, double opacity);

// The medal, its stars over it, and a leaderboard place outlined in `outline`.
void draw_rank_badge(Canvas& canvas, OverlayPictures& pictures, const NativeRankPresentation& badge,
                     const Rect& rect, const TextFormat& format, const Colour& text,
                     const Colour& outline);

// Recent results as letters 14.5 DIP apart, centred: "W" in `win`, "L" in `loss`, any other
// word in `other`.
void draw_result_letters(Canvas& canvas, std::string_view text, const TextFormat& format,
                         const Rect& rect, const Colour& win, const Colour& loss,
                         const Colour& other);

// The colour of a form classification: green, amber or red (form_tone).
const Colour& form_tone_colour(std::optional<NativeFormClassification> classification);

}  // namespace orlu::native_overlay
