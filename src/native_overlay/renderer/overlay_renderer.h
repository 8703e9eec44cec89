// One paint of the overlay: the picture the window presents, drawn whole from the view model.
// It keeps its canvas (until the size changes), its decoded pictures and text layouts across
// paints, and a paint whose inputs are all unchanged hands back the previous picture. Where the
// canvas keeps a base, the parts that stay the same from paint to paint (the match panel's
// backgrounds, borders and fixed labels) are drawn once and begin every later picture until
// their calls or the scale change; over the same base, a paint draws again only where its other
// calls differ from the last paint's, and leaves the rest of the picture as it was. Only the
// overlay thread uses it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "native_overlay/renderer/match_view_drawing.h"
#include "native_overlay/renderer/overlay_pictures.h"
#include "native_overlay/renderer/overlay_view.h"
#include "native_overlay/renderer/paint_recording.h"
#include "native_overlay/renderer/session_context.h"
#include "platform/canvas.h"

namespace orlu::native_overlay {

struct PaintRequest {
  std::uint32_t width = 0;  // client size in pixels
  std::uint32_t height = 0;
  double scale = 1;  // pixels per DIP: max(dpi, 96) / 96
  bool expanded = false;
  std::optional<std::string> details_key;
  std::optional<std::string> expanded_card_key;
  std::optional<OverlayView> view;  // none while no state is stored
  OverlaySessionContext context;
  friend bool operator==(const PaintRequest&, const PaintRequest&) = default;
};

using CanvasFactory = std::function<Result<std::unique_ptr<platform::PictureCanvas>>(
    std::uint32_t width, std::uint32_t height, double scale)>;

class OverlayRenderer {
 public:
  // `avatars` may be null; it and `decoder` must outlive the renderer.
  OverlayRenderer(CanvasFactory make_canvas, platform::ImageDecoder& decoder, AvatarCache* avatars);

  // The finished picture, valid until the next paint or release. Transparent where nothing is
  // drawn, except the toggle square, whose empty pixels get alpha 1 so that it takes clicks.
  Result<std::span<const std::uint8_t>> paint(const PaintRequest& request);

  // Drops the canvas and its images after a failed paint; the next paint makes new ones.
  void release();

  // Where the last paint's picture differs from the one before it, in its pixels: nothing when
  // it handed back the same picture, the whole picture when it drew it afresh (a first paint, a
  // new size or base, a canvas that keeps none).
  const std::vector<PixelRect>& changed_area() const { return changed_; }

  // How many paints drew (a paint that found nothing changed does not count).
  std::uint64_t drawn_paints() const { return drawn_paints_; }
  // How many of them drew their base rather than beginning from the kept one.
  std::uint64_t drawn_bases() const { return drawn_bases_; }
  OverlayPictures& pictures() { return pictures_; }

 private:
  void draw(Painter& painter, const PaintRequest& request, const OverlayView* view,
            bool underlay_drawn);
  void draw_recording(const PaintRecording& recording, double scale);
  Status ensure_canvas(std::uint32_t width, std::uint32_t height, double scale);

  void keep_top(const PaintRecording& recording);

  // What the canvas's picture was drawn from: its kept base's calls, at its scale, and the top
  // calls drawn over it.
  struct KeptPicture {
    std::vector<DrawCall> base_calls;
    double scale = 1;
    std::vector<DrawCall> top_calls;
    std::vector<PaintRecording::Box> top_boxes;
  };

  CanvasFactory make_canvas_;
  AvatarCache* avatars_;
  OverlayPictures pictures_;
  std::unique_ptr<platform::PictureCanvas> canvas_;
  std::optional<PaintRequest> last_request_;
  std::uint64_t last_avatar_count_ = 0;
  std::span<const std::uint8_t> last_pixels_;
  std::uint64_t drawn_paints_ = 0;
  std::optional<KeptPicture> kept_;
  std::uint64_t drawn_bases_ = 0;
  std::vector<PixelRect> changed_;
};

// Gives every fully transparent pixel of the toggle square alpha 1, so that the system's
// click-through (which follows alpha) never lets a click on the square through.
void make_toggle_square_clickable(std::span<std::uint8_t> pixels, std::uint32_t width,
                                  std::uint32_t height, double scale);

}  // namespace orlu::native_overlay
