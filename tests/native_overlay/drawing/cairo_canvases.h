// Canvases for the renderer that draw for real with Cairo and Pango, each first handed to `wrap`
// when one is given (a canvas of the caller's that draws through the real one).
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "native_overlay/renderer/overlay_renderer.h"
#include "platform/graphics/cairo_canvas.h"

namespace orlu::native_overlay::testing {

using CanvasWrap =
    std::function<std::unique_ptr<platform::PictureCanvas>(std::unique_ptr<platform::CairoCanvas>)>;

inline CanvasFactory cairo_canvases(CanvasWrap wrap = nullptr) {
  return
      [wrap = std::move(wrap)](std::uint32_t w, std::uint32_t h,
                               double scale) -> Result<std::unique_ptr<platform::PictureCanvas>> {
        auto canvas = platform::CairoCanvas::create(w, h, scale);
        if (!canvas) {
          return Error{canvas.error()};
        }
        if (wrap) {
          return wrap(std::move(*canvas));
        }
        return std::unique_ptr<platform::PictureCanvas>(std::move(*canvas));
      };
}

}  // namespace orlu::native_overlay::testing
