#include "native_overlay/window/picture_presenter.h"

namespace orlu::native_overlay {

Status PicturePresenter::present(platform::overlay_x11::X11OverlayWindow& window,
                                 std::span<const std::uint8_t> pixels, std::uint32_t width,
                                 std::uint32_t height, std::span<const PixelRect> changed) {
  // The window makes the boxes disjoint with what it lost; the region reads a box's pixels
  // again, which an overlap only repeats.
  if (Status presented = window.present(pixels, width, height, changed); !presented) {
    drawn_.forget();
    return presented;
  }
  drawn_.changed(changed);
  window.set_drawn_region([&] { return drawn_.region(pixels, width, height); });
  return {};
}

}  // namespace orlu::native_overlay
