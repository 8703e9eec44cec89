// The canvas calls of one paint, kept in their order so that the renderer draws them afterwards.
// The drawing sends each call either to the base (what stays the same from paint to paint: the
// panel's backgrounds, borders and fixed labels) or to the top. A canvas that keeps its base
// draws the base calls only when they differ from the ones it kept, then the top calls (over a
// kept base, only those paint_damage finds changed); the picture is the one that drawing every
// call in order gives, because a base call that would touch a pixel of an earlier top call is
// recorded as a top call instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace orlu::native_overlay {

struct DrawCall {
  enum class Kind : std::uint8_t {
    kClear,
    kFillRect,
    kFillRoundedRect,
    kStrokeRoundedRect,
    kFillEllipse,
    kFillGradient,
    kText,
    kImage,
  };
  Kind kind = Kind::kClear;
  Rect rect;  // an ellipse's centre as left and top, its radii as right and bottom
  double radius = 0;
  double line_width = 0;
  double opacity = 1;
  platform::Colour colour;
  platform::Colour gradient_end;
  bool vertical = false;
  std::string text;
  platform::TextFormat format;
  std::uint64_t image_serial = 0;
  const platform::CanvasImage* image = nullptr;  // valid only during the paint
  // Equal calls draw the same pixels: an image is compared by its serial, not its address.
  bool operator==(const DrawCall& other) const;
  void draw(platform::Canvas& canvas) const;
};

class PaintRecording {
 public:
  // The device pixels a call may touch, as whole-pixel edges.
  struct Box {
    double left, top, right, bottom;
  };

  // `measure` measures texts and makes pictures; `scale` (pixels per DIP) tells which device
  // pixels a call touches.
  PaintRecording(platform::Canvas& measure, double scale);
  PaintRecording(const PaintRecording&) = delete;
  PaintRecording& operator=(const PaintRecording&) = delete;

  platform::Canvas& base() { return base_; }
  platform::Canvas& top() { return top_; }

  const std::vector<DrawCall>& base_calls() const { return base_calls_; }
  // Together cover every pixel the base calls touch: a call joins the first area it meets.
  const std::vector<Rect>& base_areas() const { return base_areas_; }
  const std::vector<DrawCall>& top_calls() const { return top_calls_; }
  // One for each top call.
  const std::vector<Box>& top_boxes() const { return top_boxes_; }

  void draw_in_order(platform::Canvas& canvas) const;
  void draw_base(platform::Canvas& canvas) const;
  void draw_top(platform::Canvas& canvas) const;
  // The top calls of the indices, in their order.
  void draw_top(platform::Canvas& canvas, std::span<const std::size_t> indices) const;

 private:
  class Sink final : public platform::Canvas {
   public:
    Sink(PaintRecording& recording, bool base) : recording_(recording), base_(base) {}
    void clear() override;
    void fill_rect(const Rect& rect, const platform::Colour& colour) override;
    void fill_rounded_rect(const Rect& rect, double radius,
                           const platform::Colour& colour) override;
    void stroke_rounded_rect(const Rect& rect, double radius, double width,
                             const platform::Colour& colour) override;
    void fill_ellipse(double centre_x, double centre_y, double radius_x, double radius_y,
                      const platform::Colour& colour) override;
    void fill_gradient(const Rect& rect, const platform::Colour& from, const platform::Colour& to,
                       bool vertical) override;
    void draw_text(std::string_view utf8, const platform::TextFormat& format, const Rect& rect,
                   const platform::Colour& colour) override;
    double text_width(std::string_view utf8, const platform::TextFormat& format) override;
    void draw_image(const platform::CanvasImage& image, const Rect& rect, double opacity) override;
    std::shared_ptr<platform::CanvasImage> make_image(const platform::BgraImage& image) override;
    std::shared_ptr<platform::CanvasImage> make_shared_image(
        std::shared_ptr<const platform::BgraImage> image) override;

   private:
    PaintRecording& recording_;
    bool base_;
  };

  Box box_of(const DrawCall& call) const;
  void record(DrawCall call, bool base);

  platform::Canvas& measure_;
  double scale_;
  Sink base_{*this, true};
  Sink top_{*this, false};
  std::vector<DrawCall> base_calls_;
  std::vector<DrawCall> top_calls_;
  std::vector<Box> top_boxes_;
  std::vector<bool> order_;  // for each call in recorded order: whether it is a base call
  std::vector<Rect> base_areas_;
};

}  // namespace orlu::native_overlay
