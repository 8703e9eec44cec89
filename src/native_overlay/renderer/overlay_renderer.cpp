#include "native_overlay/renderer/overlay_renderer.h"

#include <algorithm>
#include <cmath>

#include "native_overlay/renderer/details_drawing.h"
#include "native_overlay/renderer/match_view_drawing.h"
#include "native_overlay/renderer/panel_rects.h"
#include "native_overlay/renderer/panels_drawing.h"
#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

bool any_panel_open(const OverlayView& view) {
  return view.search.status != NativeRegistrySearchStatus::kClosed ||
         view.settings.status == NativeSettingsStatus::kOpen ||
         view.my_complaints.status != NativeMyComplaintsStatus::kClosed ||
         view.footer.popover != NativeFooterPopover::kClosed;
}

OverlayView with_panels_closed(OverlayView view) {
  view.search.status = NativeRegistrySearchStatus::kClosed;
  view.settings.status = NativeSettingsStatus::kClosed;
  view.my_complaints.status = NativeMyComplaintsStatus::kClosed;
  view.footer.popover = NativeFooterPopover::kClosed;
  return view;
}

// The match view with what can lie over it: the player card, then the complaint form.
void draw_match_scene(Painter& p, const OverlayView& view,
                      const std::optional<std::string>& card_key,
                      const std::optional<std::string>& details_key) {
  draw_match_view(p, view);
  if (card_key) {
    draw_card_popup(p, view, *card_key);
  }
  if (details_key) {
    draw_details_view(p, view, *details_key);
  }
  if (view.complaint.status != NativeComplaintStatus::kClosed) {
    draw_complaint_form(p, view);
  }
}

// What the expanded overlay shows, by the first rule that applies.
void draw_content(Painter& p, const PaintRequest& request, const OverlayView* view,
                  bool underlay_drawn) {
  const auto& details = request.details_key;
  if (view == nullptr) {
    if (request.context.session_view && !details) {
      draw_session_view(p, nullptr, request.context);
    } else {
      draw_no_state_card(p);
    }
    return;
  }
  const bool ready = view->lifecycle_state == NativeOverlayLifecycleState::kReady;
  if (details) {
    if (view->search.status != NativeRegistrySearchStatus::kClosed &&
        !search_result_key(*details)) {
      draw_search_panel(p, *view);
    } else {
      draw_match_scene(p, *view, request.expanded_card_key, details);
    }
    return;
  }
  if (view->footer.popover != NativeFooterPopover::kClosed && ready) {
    if (view->footer.popover == NativeFooterPopover::kChangelog) {
      draw_changelog_popover(p, *view);
    } else {
      draw_feedback_popover(p, *view);
    }
  } else if (view->my_complaints.status != NativeMyComplaintsStatus::kClosed) {
    draw_my_complaints_panel(p, *view);
  } else if ((request.context.session_view || !ready) && !underlay_drawn) {
    draw_session_view(p, view, request.context);
  } else if (view->settings.status == NativeSettingsStatus::kOpen) {
    draw_settings_panel(p, *view);
  } else if (view->search.status != NativeRegistrySearchStatus::kClosed) {
    draw_search_panel(p, *view);
  } else if (ready) {
    draw_match_scene(p, *view, request.expanded_card_key, std::nullopt);
  } else {
    draw_status_card(p, *view);
  }
}

}  // namespace

void make_toggle_square_clickable(std::span<std::uint8_t> pixels, std::uint32_t width,
                                  std::uint32_t height, double scale) {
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
  pictures_.drop_canvas_images();
  canvas_.reset();
  last_request_.reset();
  last_pixels_ = {};
}

Status OverlayRenderer::ensure_canvas(std::uint32_t width, std::uint32_t height, double scale) {
  if (canvas_ && canvas_->width() == width && canvas_->height() == height) {
    canvas_->set_scale(scale);
    return {};
  }
  auto made = make_canvas_(width, height, scale);
  if (!made) {
    return Error{made.error()};
  }
  pictures_.drop_canvas_images();
  canvas_ = std::move(*made);
  return {};
}

void OverlayRenderer::draw(const PaintRequest& request, const OverlayView* view,
                           bool underlay_drawn) {
  Painter painter{*canvas_,
                  pictures_,
                  {static_cast<double>(request.width) / request.scale,
                   static_cast<double>(request.height) / request.scale}};
  if (!underlay_drawn) {
    canvas_->clear();
  }
  draw_app_glyph(*canvas_, pictures_, kToggleSquare, request.expanded ? 1.0 : 0.76);
  if (request.expanded) {
    draw_content(painter, request, view, underlay_drawn);
  }
}

Result<std::span<const std::uint8_t>> OverlayRenderer::paint(const PaintRequest& request) {
  const std::uint64_t avatar_count = avatars_ != nullptr ? avatars_->ready_count() : 0;
  if (canvas_ && last_request_ && *last_request_ == request && last_avatar_count_ == avatar_count) {
    return last_pixels_;
  }
  PaintRequest clamped = request;
  clamped.width = std::max<std::uint32_t>(request.width, 1);
  clamped.height = std::max<std::uint32_t>(request.height, 1);
  clamped.scale = std::max(request.scale, 1.0);
  if (Status made = ensure_canvas(clamped.width, clamped.height, clamped.scale); !made) {
    return Error{made.error()};
  }
  pictures_.use_canvas(*canvas_);
  const OverlayView* view = clamped.view ? &*clamped.view : nullptr;
  // With a panel open, the scene under it is drawn first as if every panel were closed.
  bool underlay = false;
  if (view != nullptr && clamped.expanded && !clamped.details_key && any_panel_open(*view)) {
    const OverlayView under = with_panels_closed(*view);
    draw(clamped, &under, false);
    underlay = true;
  }
  draw(clamped, view, underlay);
  auto pixels = canvas_->finish();
  if (!pixels) {
    release();
    return Error{pixels.error()};
  }
  make_toggle_square_clickable(*pixels, canvas_->width(), canvas_->height(), clamped.scale);
  ++drawn_paints_;
  last_request_ = request;
  last_avatar_count_ = avatar_count;
  last_pixels_ = *pixels;
  return last_pixels_;
}

}  // namespace orlu::native_overlay
