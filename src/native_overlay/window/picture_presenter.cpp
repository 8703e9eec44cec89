#include "native_overlay/window/picture_presenter.h"

#include <vector>

#include "platform/overlay_x11/present_area.h"

namespace orlu::native_overlay {

Status PicturePresenter::present(platform::overlay_x11::X11OverlayWindow& window,
                                 std::span<const std::uint8_t> pixels, std::uint32_t width,
                                 std::uint32_t height, std::span<const PixelRect> changed) {
  // Disjoint, so no pixel is sent or read twice.
  const std::vector<PixelRect> boxes = platform::overlay_x11::banded_union(
      changed, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  if (Status presented = window.present(pixels, width, height, boxes); !presented) {
    drawn_.forget();
    return presented;
  }
  drawn_.changed(boxes);
  window.set_drawn_region([&] { return drawn_.region(pixels, width, height); });
  return {};
}

}  // namespace orlu::native_overlay
