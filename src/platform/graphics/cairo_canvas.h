// The canvas over a Cairo image surface: premultiplied BGRA rows in memory, text through Pango
// with grayscale antialiasing. "Segoe UI" falls back to DejaVu Sans, the language is Russian.
// Single-threaded: one thread owns a canvas and everything it made.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/canvas.h"
#include "support/result.h"

namespace orlu::platform {

class CairoCanvas final : public PictureCanvas {
 public:
  // A picture of `width` x `height` device pixels (each at least 1) where one drawing unit is
  // `scale` pixels (the window's DPI / 96).
  static Result<std::unique_ptr<CairoCanvas>> create(std::uint32_t width, std::uint32_t height,
                                                     double scale);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  std::uint32_t width() const override;
  std::uint32_t height() const override;
  void set_scale(double scale) override;
  // Fails when Cairo reports an error for this picture.
  Result<std::span<std::uint8_t>> finish() override;

  void clear() override;
  void fill_rect(const Rect& rect, const Colour& colour) override;
  void fill_rounded_rect(const Rect& rect, double radius, const Colour& colour) override;
  void stroke_rounded_rect(const Rect& rect, double radius, double width,
                           const Colour& colour) override;
  void fill_ellipse(double centre_x, double centre_y, double radius_x, double radius_y,
                    const Colour& colour) override;
  void fill_gradient(const Rect& rect, const Colour& from, const Colour& to,
                     bool vertical) override;
  double text_width(std::string_view utf8, const TextFormat& format) override;
  void draw_text(std::string_view utf8, const TextFormat& format, const Rect& rect,
                 const Colour& colour) override;
  void draw_image(const CanvasImage& image, const Rect& rect, double opacity) override;
  std::shared_ptr<CanvasImage> make_image(const BgraImage& image) override;

  // How many text layouts were made: a text drawn again with the same font (and, with an
  // ellipsis, the same width) reuses its layout while the last two pictures used it.
  std::uint64_t layouts_made() const;

 private:
  struct State;
  explicit CairoCanvas(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace orlu::platform
