// The overlay's drawing vocabulary: a handful of calls in device-independent pixels over a
// premultiplied BGRA picture. The views are drawn against this interface only; one Cairo/Pango
// implementation draws for real and a recording one serves the tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/image_decoder.h"
#include "support/geometry.h"
#include "support/result.h"

namespace orlu::platform {

struct Colour {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 1;
  friend bool operator==(const Colour&, const Colour&) = default;
};

enum class TextAlign { leading, centre };

// One line of text, never wrapped, top-aligned in its rectangle and clipped to it.
struct TextFormat {
  float size = 12;  // in device-independent pixels
  bool bold = false;
  TextAlign align = TextAlign::leading;
  bool ellipsis = false;  // a line too long for its rectangle ends in "…"
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// A picture made ready for drawing by one canvas. Its pixels never change.
class CanvasImage {
 public:
  CanvasImage() : serial_(next_serial()) {}
  virtual ~CanvasImage() = default;
  virtual std::uint32_t width() const = 0;
  virtual std::uint32_t height() const = 0;
  // Unique among the pictures of the process, so two draws of one serial draw the same pixels
  // even after the first picture is gone.
  std::uint64_t serial() const { return serial_; }

 private:
  static std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
  }
  std::uint64_t serial_;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  // Everything transparent.
  virtual void clear() = 0;
  virtual void fill_rect(const Rect& rect, const Colour& colour) = 0;
  virtual void fill_rounded_rect(const Rect& rect, double radius, const Colour& colour) = 0;
  // A line `width` wide centred on the rectangle's edge.
  virtual void stroke_rounded_rect(const Rect& rect, double radius, double width,
                                   const Colour& colour) = 0;
  virtual void fill_ellipse(double centre_x, double centre_y, double radius_x, double radius_y,
                            const Colour& colour) = 0;
  // A two-stop linear gradient from the top edge to the bottom (vertical) or left to right.
  virtual void fill_gradient(const Rect& rect, const Colour& from, const Colour& to,
                             bool vertical) = 0;
  virtual void draw_text(std::string_view utf8, const TextFormat& format, const Rect& rect,
                         const Colour& colour) = 0;
  // The width of the text's one line as draw_text lays it out, ellipsis aside.
  virtual double text_width(std::string_view utf8, const TextFormat& format) = 0;
  // Stretched over the rectangle with linear filtering.
  virtual void draw_image(const CanvasImage& image, const Rect& rect, double opacity) = 0;
  // The picture in a form this canvas draws fast; the pixels are copied.
  virtual std::shared_ptr<CanvasImage> make_image(const BgraImage& image) = 0;
  // The same from pixels the caller shares and never changes: a canvas that can draw them in
  // place keeps a reference to them instead of a copy.
  virtual std::shared_ptr<CanvasImage> make_shared_image(std::shared_ptr<const BgraImage> image) {
    return image ? make_image(*image) : nullptr;
  }
};

// A canvas that draws into a picture of its own: premultiplied BGRA rows of 4 * width bytes.
class PictureCanvas : public Canvas {
 public:
  virtual std::uint32_t width() const = 0;
  virtual std::uint32_t height() const = 0;
  // One drawing unit is `scale` pixels.
  virtual void set_scale(double scale) = 0;
  // Ends the drawing and hands out the pixels; fails when the drawing failed.
  virtual Result<std::span<std::uint8_t>> finish() = 0;

  // A canvas may keep a copy of what it has drawn inside an area (its base) and begin a later
  // picture from that copy instead of from a clear. One that keeps none answers false here and
  // ignores the three calls below.
  virtual bool keeps_base() const { return false; }
  // Keeps the picture drawn so far inside the areas, replacing any base kept before; pixels
  // outside them count as transparent.
  virtual void keep_base(std::span<const Rect> /*areas*/) {}
  // Replaces the whole picture with the base; false, with nothing done, when none is kept.
  virtual bool restore_base() { return false; }
  // The same inside the boxes of device pixels only, the rest of the picture left as it is.
  virtual bool restore_base(std::span<const PixelRect> /*boxes*/) { return false; }
  virtual void drop_base() {}
};

}  // namespace orlu::platform
