// The canvas over a Cairo image surface: premultiplied BGRA rows in memory, text through Pango
// with grayscale antialiasing. "Segoe UI" falls back to DejaVu Sans, the language is Russian.
// Single-threaded: one thread owns a canvas and everything it made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/canvas.h"
#include "support/result.h"

namespace orlu::platform {

// Pictures kept as drawn (scaled to their place): a full match at 2560 x 1440 keeps under
// 1 MiB of them (bench_native_overlay_assets).
inline constexpr std::size_t kScaledImageBudget = 8 << 20;

class CairoCanvas final : public PictureCanvas {
 public:
  // A picture of `width` x `height` device pixels (each at least 1) where one drawing unit is
  // `scale` pixels (the window's DPI / 96). Pictures are kept as drawn up to
  // `scaled_image_budget` bytes.
  static Result<std::unique_ptr<CairoCanvas>> create(
      std::uint32_t width, std::uint32_t height, double scale,
      std::size_t scaled_image_budget = kScaledImageBudget);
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
  // Reads the shared pixels in place: no copy.
  std::shared_ptr<CanvasImage> make_shared_image(std::shared_ptr<const BgraImage> image) override;

  // The base is a copy of the device pixels that cover the areas; a new scale lets it go.
  bool keeps_base() const override { return true; }
  void keep_base(std::span<const Rect> areas) override;
  bool restore_base() override;
  bool restore_base(std::span<const PixelRect> boxes) override;
  void drop_base() override;
  std::size_t base_bytes() const;

  // What is kept of pictures as drawn: a picture is scaled once per size and sub-pixel place.
  std::size_t scaled_image_count() const;
  std::size_t scaled_image_bytes() const;

  // How many text layouts were made: a text drawn again with the same font (and, with an
  // ellipsis, the same width) reuses its layout while the last two pictures used it.
  std::uint64_t layouts_made() const;

 private:
  struct State;
  explicit CairoCanvas(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace orlu::platform
