/*
 * Draws shapes, text and images into an ARGB32 surface in memory, in logical units that cairo's
 * matrix multiplies by the scale. A picture is a run of drawing calls closed by finish, which
 * reports a drawing error, hands out the pixels and advances the counter by which the text layout
 * cache judges age. keep_base sets areas of finished pixels aside and restore_base writes them
 * back, so that what lies above them can be redrawn alone. Changing the scale drops that copy.
 */
#include "platform/graphics/cairo_canvas.h"

#include "platform/graphics/cairo_images.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace orlu::platform {
namespace {

// "Segoe UI" where installed, else the pinned fallback, so drawings look alike everywhere.
constexpr const char* kFontFamilies = "Segoe UI,DejaVu Sans";
// Text layouts kept across paints; a paint of a full match uses a few hundred.
constexpr std::size_t kLayoutCacheLimit = 2048;

void set_colour(cairo_t* cr, const Colour& c) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// The radius is held to half the shorter side so that opposite corners do not overlap: a 100 by 20
// rectangle asked for radius 50 gets 10 and so has half-circle ends. cairo_arc joins each arc to
// the one before with a straight line, which draws the sides. The new sub-path prevents such a
// line from an earlier current point.
void rounded_path(cairo_t* cr, const Rect& r, double radius) {
  const double rad = std::clamp<double>(radius, 0.0, std::min(r.width(), r.height()) / 2.0);
  const double pi = 3.14159265358979323846;
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.right - rad, r.top + rad, rad, -pi / 2, 0);
  cairo_arc(cr, r.right - rad, r.bottom - rad, rad, 0, pi / 2);
  cairo_arc(cr, r.left + rad, r.bottom - rad, rad, pi / 2, pi);
  cairo_arc(cr, r.left + rad, r.top + rad, rad, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

// Holds what shapes a layout. Colour and position are left out because they are applied when
// drawing, so the same text in another colour reuses its layout.
struct LayoutKey {
  std::string text;
  TextFormat format;
  double width;  // only for ellipsis: the line's room
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

struct LayoutKeyHash {
  std::size_t operator()(const LayoutKey& k) const {
    std::size_t h = std::hash<std::string>{}(k.text);
    auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<float>{}(k.format.size));
    // Bold takes bit 0, alignment starts at bit 1 and ellipsis takes bit 2. A clash costs no more
    // than a hash collision, since equality decides the match.
    mix(static_cast<std::size_t>(k.format.bold) | (static_cast<std::size_t>(k.format.align) << 1) |
        (static_cast<std::size_t>(k.format.ellipsis) << 2));
    mix(std::hash<double>{}(k.width));
    return h;
  }
};

struct LayoutUnref {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutUnref>;

struct CachedLayout {
  LayoutPtr layout;
  std::uint64_t used;  // the picture that used it last
};

}  // namespace

struct CairoCanvas::State {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoContext* text_context = nullptr;
  double scale = 1;
  std::unordered_map<LayoutKey, CachedLayout, LayoutKeyHash> layouts;
  std::uint64_t picture = 0;  // counts finished pictures
  std::uint64_t layouts_made = 0;
  std::shared_ptr<ScaledImages> scaled_images;
  // The kept base: pieces of device pixels, by their left edge, their rows one after another
  // in `base`.
  struct BasePiece {
    // x1 and y1 are exclusive. offset is the byte in `base` where the piece's first row starts, so
    // the pieces can be sorted without moving their pixels.
    int x0, y0, x1, y1;
    std::size_t offset;
  };
  std::vector<BasePiece> base_pieces;
  std::vector<std::uint8_t> base;
  // Kept apart from the list of pieces because a base without pieces is valid: restoring it clears
  // the boxes.
  bool has_base = false;

  // Also runs when create fails halfway, hence the null checks. Things are released in the reverse
  // order of their creation.
  ~State() {
    layouts.clear();
    if (text_context != nullptr) {
      g_object_unref(text_context);
    }
    if (cr != nullptr) {
      cairo_destroy(cr);
    }
    if (surface != nullptr) {
      cairo_surface_destroy(surface);
    }
  }

  // The cache owns the returned layout, and a later call may drop it through make_room, so use the
  // pointer at once and do not keep it. Without ellipsis the width is stored as 0, so the same
  // text in rectangles of different widths shares one layout.
  PangoLayout* layout(std::string_view text, const TextFormat& format, double width) {
    LayoutKey key{std::string(text), format, format.ellipsis ? width : 0.0};
    if (auto found = layouts.find(key); found != layouts.end()) {
      found->second.used = picture;
      return found->second.layout.get();
    }
    if (layouts.size() >= kLayoutCacheLimit) {
      make_room();
    }
    ++layouts_made;
    LayoutPtr made(pango_layout_new(text_context));
    PangoFontDescription* font = pango_font_description_from_string(kFontFamilies);
    // An absolute size is not converted from points by the font resolution, so the size is in the
    // canvas's logical units: 14 becomes 14 * 1024 Pango units.
    pango_font_description_set_absolute_size(font, format.size * PANGO_SCALE);
    pango_font_description_set_weight(font, format.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(made.get(), font);
    pango_font_description_free(font);
    // Line breaks and tabs are drawn as glyphs, never as new lines.
    pango_layout_set_single_paragraph_mode(made.get(), TRUE);
    // Every line is left to right, as the overlay's own words are, whatever letter comes first;
    // right-to-left names keep their order inside their isolates.
    pango_layout_set_auto_dir(made.get(), FALSE);
    if (format.ellipsis) {
      pango_layout_set_width(made.get(), static_cast<int>(std::max(0.0, width) * PANGO_SCALE));
      pango_layout_set_ellipsize(made.get(), PANGO_ELLIPSIZE_END);
    }
    pango_layout_set_text(made.get(), key.text.data(), static_cast<int>(key.text.size()));
    // Taken before the smart pointer moves into the map. The move changes the owner, not the
    // address of the layout.
    PangoLayout* raw = made.get();
    layouts.emplace(std::move(key), CachedLayout{std::move(made), picture});
    return raw;
  }

  // Drops the layouts that neither this picture nor the one before used; when this picture
  // alone fills the cache, the ones it used first.
  void make_room() {
    // Written as used + 1 < picture because picture - 1 would wrap around while picture is 0. In
    // picture 10, layouts last used in 9 or 10 stay and those from 8 or earlier go.
    std::erase_if(layouts, [this](const auto& entry) { return entry.second.used + 1 < picture; });
    if (layouts.size() >= kLayoutCacheLimit) {
      std::erase_if(layouts, [this](const auto& entry) { return entry.second.used < picture; });
    }
    // What is left was used in this same picture, so age no longer tells the entries apart. All go
    // and are made again on demand.
    if (layouts.size() >= kLayoutCacheLimit) {
      layouts.clear();
    }
  }
};

Result<std::unique_ptr<CairoCanvas>> CairoCanvas::create(std::uint32_t width, std::uint32_t height,
                                                         double scale,
                                                         std::size_t scaled_image_budget) {
  auto state = std::make_unique<State>();
  state->scaled_images = std::make_shared<ScaledImages>(scaled_image_budget);
  // A zero width or height becomes 1, so the surface has at least one pixel.
  state->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                              static_cast<int>(std::max<std::uint32_t>(width, 1)),
                                              static_cast<int>(std::max<std::uint32_t>(height, 1)));
  if (cairo_surface_status(state->surface) != CAIRO_STATUS_SUCCESS) {
    return error(std::string("drawing surface: ") +
                 cairo_status_to_string(cairo_surface_status(state->surface)));
  }
  state->cr = cairo_create(state->surface);
  // Text positions do not depend on the scale: no hinting, no metric rounding.
  state->text_context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(state->text_context, options);
  cairo_font_options_destroy(options);
  // A fixed language keeps font choice and shaping from following the user's locale.
  pango_context_set_language(state->text_context, pango_language_from_string("ru-ru"));
  auto canvas = std::unique_ptr<CairoCanvas>(new CairoCanvas(std::move(state)));
  // Comes last because it sets the matrix of the cairo context made above.
  canvas->set_scale(scale);
  return canvas;
}

CairoCanvas::CairoCanvas(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Grows on cache misses alone, so a steady value across pictures means that their text was reused.
std::uint64_t CairoCanvas::layouts_made() const {
  return state_->layouts_made;
}
CairoCanvas::~CairoCanvas() = default;

std::uint32_t CairoCanvas::width() const {
  return static_cast<std::uint32_t>(cairo_image_surface_get_width(state_->surface));
}

std::uint32_t CairoCanvas::height() const {
  return static_cast<std::uint32_t>(cairo_image_surface_get_height(state_->surface));
}

// Zero, negative and NaN scales become 1. The base holds device pixels of the old scale, so it no
// longer fits after a change. cairo_scale multiplies onto the current matrix, hence the reset
// first: without it, going from 2 to 3 would give 6.
void CairoCanvas::set_scale(double scale) {
  const double next = scale > 0 ? scale : 1;
  if (next != state_->scale) {
    drop_base();
  }
  state_->scale = next;
  cairo_identity_matrix(state_->cr);
  cairo_scale(state_->cr, state_->scale, state_->scale);
}

// A cairo context that meets an error stays in that state and ignores further drawing, so one
// check here covers the whole picture. The span points into the surface itself: later drawing
// changes it, and it must not outlive the canvas.
Result<std::span<std::uint8_t>> CairoCanvas::finish() {
  if (cairo_status_t status = cairo_status(state_->cr); status != CAIRO_STATUS_SUCCESS) {
    return error(std::string("drawing failed: ") + cairo_status_to_string(status));
  }
  ++state_->picture;
  // Finishes pending drawing before the pixels are read directly.
  cairo_surface_flush(state_->surface);
  auto* data = cairo_image_surface_get_data(state_->surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(state_->surface));
  return std::span<std::uint8_t>(data, stride * height());
}

void CairoCanvas::clear() {
  cairo_save(state_->cr);
  // The default operator would blend a transparent colour over the picture and change nothing,
  // while CLEAR sets the pixels to transparent. The restore below brings the previous operator
  // back.
  cairo_set_operator(state_->cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(state_->cr);
  cairo_restore(state_->cr);
}

void CairoCanvas::fill_rect(const Rect& r, const Colour& colour) {
  cairo_rectangle(state_->cr, r.left, r.top, r.width(), r.height());
  set_colour(state_->cr, colour);
  cairo_fill(state_->cr);
}

void CairoCanvas::fill_rounded_rect(const Rect& rect, double radius, const Colour& colour) {
  rounded_path(state_->cr, rect, radius);
  set_colour(state_->cr, colour);
  cairo_fill(state_->cr);
}

// The line is centred on the path, so half of it lies outside the rectangle: a width of 2 reaches
// 1 unit past each side.
void CairoCanvas::stroke_rounded_rect(const Rect& rect, double radius, double width,
                                      const Colour& colour) {
  rounded_path(state_->cr, rect, radius);
  set_colour(state_->cr, colour);
  cairo_set_line_width(state_->cr, width);
  cairo_stroke(state_->cr);
}

void CairoCanvas::fill_ellipse(double centre_x, double centre_y, double radius_x, double radius_y,
                               const Colour& colour) {
  // A zero scale factor would make the matrix impossible to invert and leave the context in a
  // lasting error, which finish would then report.
  if (radius_x <= 0 || radius_y <= 0) {
    return;
  }
  cairo_save(state_->cr);
  cairo_translate(state_->cr, centre_x, centre_y);
  cairo_scale(state_->cr, radius_x, radius_y);
  cairo_new_path(state_->cr);
  cairo_arc(state_->cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
  // Points are transformed as they join the path, so the unit circle is already an ellipse here,
  // and restoring the matrix does not change it.
  cairo_restore(state_->cr);
  set_colour(state_->cr, colour);
  cairo_fill(state_->cr);
}

void CairoCanvas::fill_gradient(const Rect& r, const Colour& from, const Colour& to,
                                bool vertical) {
  cairo_pattern_t* gradient = vertical
                                  ? cairo_pattern_create_linear(r.left, r.top, r.left, r.bottom)
                                  : cairo_pattern_create_linear(r.left, r.top, r.right, r.top);
  cairo_pattern_add_color_stop_rgba(gradient, 0, from.red, from.green, from.blue, from.alpha);
  cairo_pattern_add_color_stop_rgba(gradient, 1, to.red, to.green, to.blue, to.alpha);
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
  cairo_rectangle(state_->cr, r.left, r.top, r.width(), r.height());
  cairo_set_source(state_->cr, gradient);
  cairo_fill(state_->cr);
  // The context holds its own reference while the gradient is its source, so this gives up just
  // the one from its creation.
  cairo_pattern_destroy(gradient);
}

// Ellipsis is switched off so that the result is the full width of the text, even for a format
// that would cut it. Without ellipsis, draw_text finds the same cached layout. Pango counts 1024
// units to one, so 51200 means 50.
double CairoCanvas::text_width(std::string_view utf8, const TextFormat& format) {
  if (utf8.empty()) {
    return 0;
  }
  TextFormat plain = format;
  plain.ellipsis = false;
  int width = 0;
  pango_layout_get_size(state_->layout(utf8, plain, 0), &width, nullptr);
  return static_cast<double>(width) / PANGO_SCALE;
}

void CairoCanvas::draw_text(std::string_view utf8, const TextFormat& format, const Rect& rect,
                            const Colour& colour) {
  if (utf8.empty() || rect.width() <= 0 || rect.height() <= 0) {
    return;
  }
  PangoLayout* layout = state_->layout(utf8, format, rect.width());
  double x = rect.left;
  if (format.align == TextAlign::centre) {
    // A text 60 wide in a rectangle 100 wide moves right by 20, and one 140 wide moves by -20.
    int text_width = 0;
    pango_layout_get_size(layout, &text_width, nullptr);
    // Centred on the rectangle; a line too wide overflows both sides and is clipped.
    x += (rect.width() - static_cast<double>(text_width) / PANGO_SCALE) / 2;
  }
  cairo_t* cr = state_->cr;
  // A clip can be narrowed but not widened again, so the restore at the end is what lifts it for
  // later drawing.
  cairo_save(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
  cairo_clip(cr);
  set_colour(cr, colour);
  cairo_move_to(cr, x, rect.top);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

void CairoCanvas::draw_image(const CanvasImage& image, const Rect& rect, double opacity) {
  // The cast is unchecked: the image must be a CairoImage, such as make_image gives, and not
  // another kind of CanvasImage.
  const auto& picture = static_cast<const CairoImage&>(image);
  if (rect.width() <= 0 || rect.height() <= 0 || image.width() == 0 || image.height() == 0) {
    return;
  }
  state_->scaled_images->draw(state_->cr, picture, rect, opacity);
}

std::shared_ptr<CanvasImage> CairoCanvas::make_image(const BgraImage& image) {
  return make_cairo_image(image, state_->scaled_images);
}

std::shared_ptr<CanvasImage> CairoCanvas::make_shared_image(
    std::shared_ptr<const BgraImage> image) {
  return make_shared_cairo_image(std::move(image), state_->scaled_images);
}

// Copies the surface as it stands, so call it once the base is drawn and before anything goes on
// top. It replaces an earlier base. Areas are in logical units and grow outward to whole pixels:
// at scale 1.5, a left edge of 3 (4.5) becomes 4 and a right edge of 5 (7.5) becomes 8.
void CairoCanvas::keep_base(std::span<const Rect> areas) {
  State& st = *state_;
  const int w = static_cast<int>(width());
  const int h = static_cast<int>(height());
  const double s = st.scale;
  // An edge past the picture, or an unbounded one, stops at the picture's own edge.
  auto edge = [](double device, int limit, int unbounded) {
    // Clamped while still a double, because converting one that does not fit an int is undefined.
    return std::isfinite(device) ? static_cast<int>(std::clamp(device, 0.0, double(limit)))
                                 : unbounded;
  };
  st.base_pieces.clear();
  std::size_t bytes = 0;
  for (const Rect& area : areas) {
    State::BasePiece piece{
        edge(std::floor(area.left * s), w, 0), edge(std::floor(area.top * s), h, 0),
        edge(std::ceil(area.right * s), w, w), edge(std::ceil(area.bottom * s), h, h), bytes};
    // Pieces that are empty or wholly outside the picture are left out. One of 10 by 20 pixels
    // takes 10 * 4 * 20 = 800 bytes, so the next starts 800 further on.
    if (piece.x1 > piece.x0 && piece.y1 > piece.y0) {
      bytes += static_cast<std::size_t>(piece.x1 - piece.x0) * 4 *
               static_cast<std::size_t>(piece.y1 - piece.y0);
      st.base_pieces.push_back(piece);
    }
  }
  // Going from left to right lets restore_base clear just the real gaps, not pixels that a later
  // piece fills.
  std::sort(st.base_pieces.begin(), st.base_pieces.end(),
            [](const auto& a, const auto& b) { return a.x0 < b.x0; });
  cairo_surface_flush(st.surface);
  const std::uint8_t* data = cairo_image_surface_get_data(st.surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(st.surface));
  st.base.resize(bytes);
  for (const State::BasePiece& piece : st.base_pieces) {
    const auto row_bytes = static_cast<std::size_t>(piece.x1 - piece.x0) * 4;
    for (int y = piece.y0; y < piece.y1; ++y) {
      // Rows are packed without the surface's stride, so source and target advance by different
      // steps.
      std::memcpy(
          st.base.data() + piece.offset + static_cast<std::size_t>(y - piece.y0) * row_bytes,
          data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(piece.x0) * 4,
          row_bytes);
    }
  }
  st.has_base = true;
}

bool CairoCanvas::restore_base() {
  const PixelRect whole{.width = static_cast<std::int32_t>(width()),
                        .height = static_cast<std::int32_t>(height())};
  return restore_base(std::span(&whole, 1));
}

// Boxes are in device pixels, unlike the areas of keep_base. The pixels are written directly, so
// cairo's clip and matrix do not apply. Without a base nothing is touched, and false tells the
// caller to draw it anew.
bool CairoCanvas::restore_base(std::span<const PixelRect> boxes) {
  State& st = *state_;
  if (!st.has_base) {
    return false;
  }
  cairo_surface_flush(st.surface);
  std::uint8_t* data = cairo_image_surface_get_data(st.surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(st.surface));
  const int w = static_cast<int>(width());
  const int h = static_cast<int>(height());
  for (const PixelRect& box : boxes) {
    const int x0 = std::clamp(box.x, 0, w);
    const int y0 = std::clamp(box.y, 0, h);
    // The lower bound is x0, so a box outside the picture comes out empty: x = -10 with width 5
    // gives x0 = 0 and x1 = 0 and is skipped.
    const int x1 = std::clamp(box.x + std::max(box.width, 0), x0, w);
    const int y1 = std::clamp(box.y + std::max(box.height, 0), y0, h);
    if (x0 == x1 || y0 == y1) {
      continue;
    }
    for (int y = y0; y < y1; ++y) {
      // The pieces over this row's part from left to right, the gaps between them cleared;
      // where two overlap, both hold the same pixels.
      std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
      // The end of what is already written in this row. For a row from 0 to 100 with pieces 10 to
      // 30 and 20 to 50, it clears 0 to 10, copies both pieces, and then clears 50 to 100.
      int done = x0;
      for (const State::BasePiece& piece : st.base_pieces) {
        const int from = std::max(x0, piece.x0);
        const int to = std::min(x1, piece.x1);
        if (y < piece.y0 || y >= piece.y1 || from >= to) {
          continue;
        }
        if (from > done) {
          std::memset(row + static_cast<std::size_t>(done) * 4, 0,
                      static_cast<std::size_t>(from - done) * 4);
        }
        const auto piece_row = static_cast<std::size_t>(piece.x1 - piece.x0) * 4;
        std::memcpy(row + static_cast<std::size_t>(from) * 4,
                    st.base.data() + piece.offset +
                        static_cast<std::size_t>(y - piece.y0) * piece_row +
                        static_cast<std::size_t>(from - piece.x0) * 4,
                    static_cast<std::size_t>(to - from) * 4);
        // A piece may end inside an earlier one. After 0 to 50 and then 10 to 20, done must stay
        // 50, or the final clearing would wipe 20 to 50.
        done = std::max(done, to);
      }
      if (x1 > done) {
        std::memset(row + static_cast<std::size_t>(done) * 4, 0,
                    static_cast<std::size_t>(x1 - done) * 4);
      }
    }
    // Tells cairo that the pixels changed without its knowledge, so that it does not rely on
    // anything it cached from them.
    cairo_surface_mark_dirty_rectangle(st.surface, x0, y0, x1 - x0, y1 - y0);
  }
  return true;
}

void CairoCanvas::drop_base() {
  state_->has_base = false;
  state_->base_pieces.clear();
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(state_->base);
}

// Where kept areas overlap, the shared pixels count once for each piece.
std::size_t CairoCanvas::base_bytes() const {
  return state_->base.size();
}

std::size_t CairoCanvas::scaled_image_count() const {
  return state_->scaled_images->size();
}

std::size_t CairoCanvas::scaled_image_bytes() const {
  return state_->scaled_images->bytes();
}

}  // namespace orlu::platform
