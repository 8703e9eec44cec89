/*
 * Builds the overlay's text lines, boxes and pictures out of single canvas calls. Text that is too
 * wide is handled in two ways: shrinking, which goes through one shared fitting function, or
 * shortening, which halves over character boundaries. Boxes are a fill followed by an outline, and
 * pictures come from a store that may have nothing to give, in which case that picture is skipped.
 * No state is kept between calls, so what is painted later simply covers what came before.
 */
#include "native_overlay/renderer/draw_primitives.h"

#include <algorithm>
#include <vector>

#include "native_overlay/renderer/theme.h"
#include "native_overlay/renderer/view_texts.h"
#include "support/unicode_text.h"

namespace orlu::native_overlay {
namespace {

// The smallest size a line is shrunk to before it is cut or, for a number, shrunk further.
constexpr float kSmallestText = 8;

void vertical(Canvas& canvas, const Rect& rect, const Colour& from, const Colour& to) {
  canvas.fill_gradient(rect, from, to, true);
}

}  // namespace

Rect inset(const Rect& rect, double left, double top, double right, double bottom) {
  return {rect.left + left, rect.top + top, rect.right - right, rect.bottom - bottom};
}

// Shrinks in two stages, measuring again after each change because the canvas alone knows the real
// width. A format that starts at or below the smallest size skips the first stage.
TextFormat fitted_format(Canvas& canvas, std::string_view text, const TextFormat& format,
                         double width, float smallest, bool whole) {
  TextFormat fitted = format;
  double measured = canvas.text_width(text, fitted);
  while (fitted.size > smallest && measured > width) {
    // The clamp stops the last half step from passing the limit: 8.3 becomes 8, not 7.8.
    fitted.size = std::max(smallest, fitted.size - 0.5F);
    measured = canvas.text_width(text, fitted);
  }
  // Widths grow about in proportion to the size, not exactly (glyph advances are rounded), so
  // a few more steps of the same kind close the rest.
  for (int step = 0; whole && measured > width && measured > 0 && width > 0 && step < 8; ++step) {
    fitted.size = static_cast<float>(fitted.size * width / measured * 0.98);
    measured = canvas.text_width(text, fitted);
  }
  return fitted;
}

// Shrinking from 12 to 8 lowers the top by 2 and leaves the other edges alone.
Rect fitted_rect(const Rect& rect, const TextFormat& format, const TextFormat& fitted) {
  return inset(rect, 0, (format.size - fitted.size) / 2, 0, 0);
}

void draw_button_label(Canvas& canvas, std::string_view label, const TextFormat& format,
                       const Rect& button, const Colour& colour) {
  const Rect across = inset(button, 4, 0, 4, 0);
  TextFormat fitted = fitted_format(canvas, label, format, across.width(), kSmallestText, false);
  fitted.align = platform::TextAlign::centre;
  fitted.ellipsis = true;
  // One line is about 1.2 sizes high; its middle goes to the button's middle.
  const double top = button.top + (button.height() - 1.2 * fitted.size) / 2;
  canvas.draw_text(label, fitted, {across.left, top, across.right, button.bottom}, colour);
}

void draw_whole_text(Canvas& canvas, std::string_view text, const TextFormat& format,
                     const Rect& rect, const Colour& colour) {
  const TextFormat fitted = fitted_format(canvas, text, format, rect.width(), kSmallestText, true);
  canvas.draw_text(text, fitted, fitted_rect(rect, format, fitted), colour);
}

void draw_text_with_tail(Canvas& canvas, std::string_view head, std::string_view tail,
                         const TextFormat& format, const Rect& rect, const Colour& colour) {
  // The head is wrapped the same way here and in the shortened form, so the width measured is that
  // of the string drawn.
  const std::string whole = isolated(head) + std::string(tail);
  if (canvas.text_width(whole, format) <= rect.width()) {
    canvas.draw_text(whole, format, rect, colour);
    return;
  }
  // The longest start of the head that fits before "…" and the tail, found by halving over the
  // character boundaries (a shorter start is never wider).
  std::vector<std::size_t> ends{0};
  for (std::size_t i = 1; i <= head.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so a cut is allowed only before other
    // bytes. The size test comes first, so the byte past the end is not read. "Тень" is eight
    // bytes and gives the ends 0, 2, 4, 6 and 8.
    if (i == head.size() || (static_cast<unsigned char>(head[i]) & 0xC0) != 0x80) {
      ends.push_back(i);
    }
  }
  const auto shown = [&](std::size_t k) {
    return isolated(head.substr(0, ends[k])) + "…" + std::string(tail);
  };
  std::size_t first = 0;
  std::size_t last = ends.size() - 1;
  while (first < last) {
    // Rounding up is needed because a fit sets the lower bound to the middle: between 0 and 1,
    // rounding down would pick 0 forever.
    const std::size_t middle = first + (last - first + 1) / 2;
    if (canvas.text_width(shown(middle), format) <= rect.width()) {
      first = middle;
    } else {
      last = middle - 1;
    }
  }
  // If even the empty head with "…" and the tail is too wide, the search ends at 0 and the line is
  // shrunk instead, so the tail survives.
  draw_whole_text(canvas, shown(first), format, rect, colour);
}

void draw_typed_text(Canvas& canvas, std::string_view text, const TextFormat& format,
                     const Rect& rect, const Colour& colour) {
  if (canvas.text_width(text, format) <= rect.width()) {
    canvas.draw_text(text, format, rect, colour);
    return;
  }
  // The character boundaries, so that no end starts inside a character. A shorter end is never
  // wider, so the longest that fits is found by halving; when not even the last character fits,
  // it is shown clipped.
  std::vector<std::size_t> starts;
  // Counting starts at 1 because the whole text is already known not to fit. "Тень" gives the
  // starts 2, 4 and 6.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      starts.push_back(i);
    }
  }
  // An empty text or a single character has nothing to drop. Returning here also keeps the
  // subtraction below from wrapping around.
  if (starts.empty()) {
    canvas.draw_text(text, format, rect, colour);
    return;
  }
  const auto shown = [&](std::size_t k) { return "…" + isolated(text.substr(starts[k])); };
  std::size_t first = 0;
  std::size_t last = starts.size() - 1;
  while (first < last) {
    // This mirrors the search for the longest head: a fit keeps the middle as the upper bound, so
    // rounding down is what makes the range shrink.
    const std::size_t middle = first + (last - first) / 2;
    if (canvas.text_width(shown(middle), format) <= rect.width()) {
      last = middle;
    } else {
      first = middle + 1;
    }
  }
  canvas.draw_text(shown(first), format, rect, colour);
}

void stroke_rounded_rect(Canvas& canvas, const Rect& rect, double radius, const Colour& colour) {
  // A one-wide line centred half a unit inside covers exactly the outermost unit: for a left edge
  // at 10 it spans 10 to 11.
  canvas.stroke_rounded_rect(inset(rect, 0.5f), radius, 1, colour);
}

void draw_inset_box(Canvas& canvas, const Rect& rect, const Colour& border) {
  vertical(canvas, rect, {0.027f, 0.043f, 0.057f, 0.995f}, {0.043f, 0.067f, 0.086f, 0.995f});
  stroke_rounded_rect(canvas, rect, 5, border);
}

void draw_button(Canvas& canvas, const Rect& rect, const Colour& border) {
  vertical(canvas, rect, theme::button_top, theme::button_bottom);
  stroke_rounded_rect(canvas, rect, 4, border);
}

void draw_inactive_box(Canvas& canvas, const Rect& rect) {
  canvas.fill_rounded_rect(rect, 4, theme::inactive_fill);
  stroke_rounded_rect(canvas, rect, 4, theme::border_inner);
}

void draw_toggle_button(Canvas& canvas, const Rect& rect, const Colour& normal_border,
                        const Colour& active_border, bool active) {
  // The off state is exactly the ordinary button, so a change to that look reaches the toggles as
  // well.
  if (!active) {
    draw_button(canvas, rect, normal_border);
    return;
  }
  vertical(canvas, rect, theme::button_on_top, theme::button_on_bottom);
  stroke_rounded_rect(canvas, rect, 4, active_border);
}

void draw_card(Canvas& canvas, const Rect& rect, const Colour& fill, const Colour& border) {
  canvas.fill_rounded_rect(rect, 8, fill);
  // The gradient takes no radius, so it keeps 8 away from the top and bottom, clear of the rounded
  // corners. That uses up 16 of the height; a card of 10 would turn the inner rectangle upside
  // down.
  if (rect.height() > 18) {
    vertical(canvas, inset(rect, 1, 8, 1, 8), {0.051f, 0.082f, 0.110f, 0.992f},
             {0.027f, 0.043f, 0.059f, 0.992f});
  }
  // The two outlines cover 0 to 1 and 2 to 3 from the edge, leaving a gap of one between them.
  canvas.stroke_rounded_rect(inset(rect, 0.5f), 8, 1, border);
  canvas.stroke_rounded_rect(inset(rect, 2.5f), 7, 1, border);
}

void draw_hidden_profile_box(Canvas& canvas, const Rect& rect, const TextFormat& format,
                             const Colour& text, const Colour& border) {
  draw_inset_box(canvas, rect, border);
  // The text gets a band 16 high around the middle: a box from 100 to 140 puts it at 112 to 128.
  const double middle = (rect.top + rect.bottom) / 2;
  canvas.draw_text("Профиль скрыт", format, {rect.left + 4, middle - 8, rect.right - 4, middle + 8},
                   text);
}

bool draw_asset_image(Canvas& canvas, OverlayPictures& pictures, std::string_view key,
                      const Rect& rect) {
  const platform::CanvasImage* image = pictures.asset(key);
  // An image without width or height is turned away before the ratios below divide by them.
  if (image == nullptr || image->width() == 0 || image->height() == 0) {
    return false;
  }
  const double w = static_cast<double>(image->width());
  const double h = static_cast<double>(image->height());
  Rect target = rect;
  // The relatively wider picture fills the width, the other fills the height. A 200 by 100 picture
  // in a 60 by 60 box is drawn 30 high, 15 below the top; a 100 by 200 one is drawn 30 wide, 15
  // from the left.
  if (w / h > rect.width() / rect.height()) {
    const double drawn = rect.width() * h / w;
    target.top += (rect.height() - drawn) / 2;
    target.bottom = target.top + drawn;
  } else {
    const double drawn = rect.height() * w / h;
    target.left += (rect.width() - drawn) / 2;
    target.right = target.left + drawn;
  }
  canvas.draw_image(*image, target, 1);
  return true;
}

void draw_image_box(Canvas& canvas, OverlayPictures& pictures,
                    const std::optional<std::string>& key, const Rect& rect,
                    const Colour& box_colour) {
  canvas.fill_rect(rect, box_colour);
  if (key) {
    // The result is ignored on purpose of the box: a missing picture leaves the plain colour
    // visible.
    draw_asset_image(canvas, pictures, *key, rect);
  }
}

void draw_avatar(Canvas& canvas, OverlayPictures& pictures, std::string_view url,
                 const Rect& rect) {
  // Without a ready image nothing is painted, so whatever lies underneath stays visible.
  if (const platform::CanvasImage* image = pictures.avatar(url)) {
    canvas.draw_image(*image, rect, 1);
  }
}

void draw_app_glyph(Canvas& canvas, OverlayPictures& pictures, const Rect& rect, double opacity) {
  if (const platform::CanvasImage* glyph = pictures.app_glyph()) {
    canvas.draw_image(*glyph, rect, opacity);
  }
}

void draw_rank_badge(Canvas& canvas, OverlayPictures& pictures, const NativeRankPresentation& badge,
                     const Rect& rect, const TextFormat& format, const Colour& text,
                     const Colour& outline) {
  draw_asset_image(canvas, pictures, badge.medal_asset_key, rect);
  if (badge.stars_asset_key) {
    draw_asset_image(canvas, pictures, *badge.stars_asset_key, rect);
  }
  // Without a leaderboard place the badge is complete with the medal and its stars.
  if (!badge.leaderboard_rank) {
    return;
  }
  const std::string place = std::to_string(*badge.leaderboard_rank);
  // These margins are fixed, so the badge must be wider than 14 and taller than 28 to leave room
  // for the number.
  const Rect room = inset(rect, 7, 26, 7, 2);
  // A place too long for the badge is drawn smaller, never cut.
  const TextFormat fitted = fitted_format(canvas, place, format, room.width(), kSmallestText, true);
  const Rect box = fitted_rect(room, format, fitted);
  // The outline is the same number drawn four times, one unit off to each side. The coloured
  // number has to come last, or the copies would cover it.
  const double shifts[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& [dx, dy] : shifts) {
    canvas.draw_text(place, fitted, {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy},
                     outline);
  }
  canvas.draw_text(place, fitted, box, text);
}

void draw_result_letters(Canvas& canvas, std::string_view text, const TextFormat& format,
                         const Rect& rect, const Colour& win, const Colour& loss,
                         const Colour& other) {
  std::vector<std::string_view> words;
  WhitespaceWords reader(text);
  while (auto word = next_whitespace_word(reader)) {
    words.push_back(*word);
  }
  if (words.empty()) {
    return;
  }
  // Each letter centred in a slot of its own, as wide as the letters stand apart.
  constexpr double kPitch = 14.5;
  const double n = static_cast<double>(words.size());
  // Five letters take 72.5, so in a rectangle from 0 to 100 the first slot starts at 13.75. A row
  // wider than the rectangle sticks out equally on both sides.
  double x = (rect.left + rect.right - n * kPitch) / 2;
  TextFormat centred = format;
  centred.align = platform::TextAlign::centre;
  for (std::string_view word : words) {
    // The comparison is exact, so a lower-case "w" gets the third colour.
    const Colour& colour = word == "W" ? win : word == "L" ? loss : other;
    canvas.draw_text(word, centred, {x, rect.top, x + kPitch, rect.bottom}, colour);
    x += kPitch;
  }
}

const Colour& form_tone_colour(std::optional<NativeFormClassification> classification) {
  switch (form_tone(classification)) {
    case FormTone::kPositive:
      return theme::accent_green;
    case FormTone::kNegative:
      return theme::accent_red;
    case FormTone::kNeutral:
      // The neutral tone leaves the switch for the amber return, which also gives the function a
      // result on every path.
      break;
  }
  return theme::accent_amber;
}

}  // namespace orlu::native_overlay
