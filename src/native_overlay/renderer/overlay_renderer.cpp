/*
 * Turns a paint request into pixels in two stages: the drawing functions record their calls into a
 * base and a top list, then the recording is played onto the canvas, wholly or only where it
 * changed. A request with an open panel is drawn in two passes, first the scene with its panels
 * closed and then the panel over it. The canvas, the kept call lists and the last request have to
 * agree with each other, so a failed finish drops them together.
 */
#include "native_overlay/renderer/overlay_renderer.h"

#include <algorithm>
#include <cmath>

#include "native_overlay/renderer/details_drawing.h"
#include "native_overlay/renderer/match_view_drawing.h"
#include "native_overlay/renderer/overlay_screen.h"
#include "native_overlay/renderer/paint_damage.h"
#include "native_overlay/renderer/panel_rects.h"
#include "native_overlay/renderer/panels_drawing.h"
#include "native_overlay/renderer/theme.h"
#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

// The complaint form is left as it is, because it belongs to the match scene and not to the top
// panels. With these four closed, the screen chosen for the copy has no top panel.
OverlayView with_panels_closed(OverlayView view) {
  view.search.status = NativeRegistrySearchStatus::kClosed;
  view.settings.status = NativeSettingsStatus::kClosed;
  view.my_complaints.status = NativeMyComplaintsStatus::kClosed;
  view.footer.popover = NativeFooterPopover::kClosed;
  return view;
}

std::optional<std::string_view> key_of(const std::optional<std::string>& key) {
  return key ? std::optional<std::string_view>(*key) : std::nullopt;
}

// Both the test for an underlay in paint() and the drawing itself choose the screen here, so they
// cannot disagree about whether a panel is open.
OverlayScreen screen_of(const PaintRequest& request, const OverlayView* view) {
  return choose_overlay_screen(view, key_of(request.details_key), key_of(request.expanded_card_key),
                               request.context.session_view);
}

// The scene at the bottom of a screen and what lies over it.
void draw_scene(Painter& p, const PaintRequest& request, const OverlayView* view,
                const OverlayScreen& screen) {
  switch (screen.scene) {
    case OverlayScene::kNoState:
      draw_no_state_card(p);
      return;
    case OverlayScene::kSession:
      draw_session_view(p, view, request.context);
      return;
    case OverlayScene::kSearchAlone:
      draw_search_panel(p, *view);
      return;
    case OverlayScene::kMatch:
      break;
  }
  draw_match_view(p, *view);
  if (screen.card_popup) {
    draw_card_popup(p, *view, *request.expanded_card_key);
  }
  if (screen.details) {
    // Only the details take clicks: the match view around them is dimmed.
    p.canvas.fill_rounded_rect(main_panel_rect(p.client), 8, theme::veil);
    draw_details_view(p, *view, *request.details_key);
  }
  if (screen.complaint_form) {
    draw_complaint_form(p, *view);
  }
}

void draw_top_panel(Painter& p, const OverlayView& view, OverlayTopPanel top) {
  switch (top) {
    case OverlayTopPanel::kNone:
      return;
    case OverlayTopPanel::kChangelog:
      draw_changelog_popover(p, view);
      return;
    case OverlayTopPanel::kFeedback:
      draw_feedback_popover(p, view);
      return;
    case OverlayTopPanel::kMyComplaints:
      draw_my_complaints_panel(p, view);
      return;
    case OverlayTopPanel::kSettings:
      draw_settings_panel(p, view);
      return;
    case OverlayTopPanel::kSearch:
      draw_search_panel(p, view);
      return;
    case OverlayTopPanel::kStatusCard:
      draw_status_card(p, view);
      return;
  }
}

}  // namespace

void make_toggle_square_clickable(std::span<std::uint8_t> pixels, std::uint32_t width,
                                  std::uint32_t height, double scale) {
  // Edges are rounded up to whole pixels, so 10 DIP at scale 1.25 is 12.5 and becomes 13. The
  // clamp to the picture's size keeps the loops below inside the buffer when the picture is
  // smaller than the square.
  auto edge = [&](double dip, std::uint32_t limit) {
    const double pixel = std::ceil(dip * scale);
    return static_cast<std::uint32_t>(std::clamp(pixel, 0.0, static_cast<double>(limit)));
  };
  const std::uint32_t x0 = edge(kToggleSquare.left, width);
  const std::uint32_t x1 = edge(kToggleSquare.right, width);
  const std::uint32_t y0 = edge(kToggleSquare.top, height);
  const std::uint32_t y1 = edge(kToggleSquare.bottom, height);
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      // Rows follow each other without padding, four bytes a pixel with alpha last. The index is
      // widened before the multiplication so that it is not computed in 32 bits.
      std::uint8_t* pixel = pixels.data() + (std::size_t{y} * width + x) * 4;
      if (pixel[3] == 0) {
        pixel[0] = pixel[1] = pixel[2] = 0;
        pixel[3] = 1;
      }
    }
  }
}

OverlayRenderer::OverlayRenderer(CanvasFactory make_canvas, platform::ImageDecoder& decoder,
                                 AvatarCache* avatars)
    : make_canvas_(std::move(make_canvas)), avatars_(avatars), pictures_(decoder, avatars) {}

void OverlayRenderer::release() {
  // Images go before the canvas they belong to. Forgetting the last request as well keeps paint()
  // from answering an equal request with the pixels dropped here.
  pictures_.drop_canvas_images();
  canvas_.reset();
  kept_.reset();
  last_request_.reset();
  last_pixels_ = {};
}

Status OverlayRenderer::ensure_canvas(std::uint32_t width, std::uint32_t height, double scale) {
  // A change of scale alone keeps the canvas. The kept base is then turned down in draw_recording,
  // which compares its scale.
  if (canvas_ && canvas_->width() == width && canvas_->height() == height) {
    canvas_->set_scale(scale);
    return {};
  }
  auto made = make_canvas_(width, height, scale);
  if (!made) {
    return Error{made.error()};
  }
  // Reached only once the new canvas exists: a failure above leaves the old canvas and its images
  // in place. The images are let go while their canvas is still alive.
  pictures_.drop_canvas_images();
  canvas_ = std::move(*made);
  kept_.reset();
  return {};
}

void OverlayRenderer::draw(Painter& painter, const PaintRequest& request, const OverlayView* view,
                           bool underlay_drawn) {
  // Drawn again over an underlay, as a top call there, so that the base stays the underlay's.
  draw_app_glyph(underlay_drawn ? painter.canvas : painter.base, pictures_, kToggleSquare,
                 request.expanded ? 1.0 : 0.76);
  // A collapsed overlay is just the glyph, drawn at 0.76 instead of 1.0.
  if (!request.expanded) {
    return;
  }
  const OverlayScreen screen = screen_of(request, view);
  // The second pass adds only the top panel, as the first has already drawn the scene. It is asked
  // for only with a view, so the dereference holds.
  if (underlay_drawn) {
    draw_top_panel(painter, *view, screen.top);
  } else {
    draw_scene(painter, request, view, screen);
  }
}

void OverlayRenderer::draw_recording(const PaintRecording& recording, double scale) {
  const PixelRect whole{0, 0, static_cast<std::int32_t>(canvas_->width()),
                        static_cast<std::int32_t>(canvas_->height())};
  // The whole picture counts as changed unless the partial repaint below succeeds and narrows it.
  changed_.assign(1, whole);
  if (!canvas_->keeps_base()) {
    canvas_->clear();
    recording.draw_in_order(*canvas_);
    return;
  }
  // Over the same base the picture still holds the last paint's: only where the top calls
  // changed is it restored from the base and drawn again.
  if (kept_ && kept_->scale == scale && kept_->base_calls == recording.base_calls()) {
    // Old and new top calls are compared together with their boxes, which gives the area to
    // restore and the calls to draw again there.
    const Repaint repaint = repaint_of(kept_->top_calls, kept_->top_boxes, recording.top_calls(),
                                       recording.top_boxes(), canvas_->width(), canvas_->height());
    // When the canvas cannot restore the area, control falls through to the full drawing, and the
    // changed area stays the whole picture.
    if (canvas_->restore_base(repaint.area)) {
      changed_ = repaint.area;
      recording.draw_top(*canvas_, repaint.calls);
      keep_top(recording);
      return;
    }
  }
  ++drawn_bases_;
  canvas_->clear();
  recording.draw_base(*canvas_);
  // Without base calls there is nothing to begin a later picture from, so the next paint draws
  // afresh too.
  if (recording.base_calls().empty()) {
    canvas_->drop_base();
    kept_.reset();
  } else {
    // The base is kept before the top calls are drawn; otherwise they would become part of it and
    // show up in later pictures.
    canvas_->keep_base(recording.base_areas());
    kept_ = KeptPicture{recording.base_calls(), scale, {}, {}};
  }
  recording.draw_top(*canvas_);
  if (kept_) {
    keep_top(recording);
  }
}

void OverlayRenderer::keep_top(const PaintRecording& recording) {
  kept_->top_calls = recording.top_calls();
  kept_->top_boxes = recording.top_boxes();
  // The pictures are known by their serials; their addresses are the paint's only.
  for (DrawCall& call : kept_->top_calls) {
    // Cleared so that no pointer outlives an image that is let go between paints.
    call.image = nullptr;
  }
}

Result<std::span<const std::uint8_t>> OverlayRenderer::paint(const PaintRequest& request) {
  // Read before drawing: an avatar that becomes ready during this paint makes the count differ
  // next time, so the picture is drawn again.
  const std::uint64_t avatar_count = avatars_ != nullptr ? avatars_->ready_count() : 0;
  if (canvas_ && last_request_ && *last_request_ == request && last_avatar_count_ == avatar_count) {
    changed_.clear();
    return last_pixels_;
  }
  // A drawable size; the drawing reads the rest of the request where it is.
  const std::uint32_t width = std::max<std::uint32_t>(request.width, 1);
  const std::uint32_t height = std::max<std::uint32_t>(request.height, 1);
  const double scale = layout_scale(width, height, std::max(request.scale, 1.0));
  if (Status made = ensure_canvas(width, height, scale); !made) {
    return Error{made.error()};
  }
  // Follows ensure_canvas, which may have replaced the canvas, and precedes the drawing, which
  // gets no pictures without one.
  pictures_.use_canvas(*canvas_);
  const OverlayView* view = request.view ? &*request.view : nullptr;
  PaintRecording recording(*canvas_, scale);
  Painter painter{recording.top(),
                  recording.base(),
                  pictures_,
                  {static_cast<double>(width) / scale, static_cast<double>(height) / scale}};
  // With a panel open, the scene under it is drawn first as if every panel were closed.
  bool underlay = false;
  if (view != nullptr && request.expanded &&
      screen_of(request, view).top != OverlayTopPanel::kNone) {
    const OverlayView under = with_panels_closed(*view);
    // The first pass sees the closed copy, the second below the real view, whose screen names the
    // panel to put on top.
    draw(painter, request, &under, false);
    underlay = true;
  }
  draw(painter, request, view, underlay);
  // Up to here the drawing was only recorded; this puts it on the canvas.
  draw_recording(recording, scale);
  auto pixels = canvas_->finish();
  if (!pixels) {
    release();
    return Error{pixels.error()};
  }
  make_toggle_square_clickable(*pixels, canvas_->width(), canvas_->height(), scale);
  ++drawn_paints_;
  // Remembered only after a successful finish, so a failed paint is never handed back as the
  // previous picture.
  last_request_ = request;
  last_avatar_count_ = avatar_count;
  last_pixels_ = *pixels;
  return last_pixels_;
}

}  // namespace orlu::native_overlay
