// Brings the overlay window up to date with each painted picture: the window is sent what
// changed (and what it lost), and its drawn region follows from the changed boxes alone.
// Only the window's thread uses it.
#pragma once

#include <cstdint>
#include <span>

#include "native_overlay/window/drawn_region.h"
#include "platform/overlay_x11/x11_overlay_window.h"
#include "support/geometry.h"
#include "support/result.h"

namespace orlu::native_overlay {

class PicturePresenter {
 public:
  // `changed`: where the picture differs from the one presented before (the renderer's
  // changed area).
  Status present(platform::overlay_x11::X11OverlayWindow& window,
                 std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                 std::span<const PixelRect> changed);
  // The picture is gone (hidden, or a failed paint): the next region reads all of the next one.
  void forget() { drawn_.forget(); }

 private:
  DrawnRegion drawn_;
};

}  // namespace orlu::native_overlay
