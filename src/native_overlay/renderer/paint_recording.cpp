/*
 * Turns the canvas calls of two sinks into DrawCall values and replays them on another canvas
 * later. Each drawing method of a Sink fills one DrawCall and passes it to record(), which works
 * out the device pixels it may touch, settles whether it goes to the base or the top list and
 * notes that choice in order_. The draw methods then walk those lists: draw_in_order() interleaves
 * them by order_, the others take one list alone. Text measuring and picture making are not
 * recorded but go straight to the measuring canvas, since the drawing needs their results at once.
 */
#include "native_overlay/renderer/paint_recording.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orlu::native_overlay {
namespace {

// The same rectangle with left above right and top above bottom: Cairo fills an inverted one.
Rect upright(const Rect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

// The rectangle, in DIP, inside which a call may change pixels.
Rect extent_of(const DrawCall& call) {
  // The result decides which calls count as touching one another, so it may be too large but not
  // too small: a call painting outside its extent could be left in the wrong order.
  switch (call.kind) {
    case DrawCall::Kind::kClear:
      return kEverywhere;
    case DrawCall::Kind::kStrokeRoundedRect: {
      const Rect r = upright(call.rect);
      // Half the line lies on each side of the outline: a rectangle from 10 to 20 stroked 2 wide
      // reaches from 9 to 21.
      const double half = std::abs(call.line_width) / 2;
      return {r.left - half, r.top - half, r.right + half, r.bottom + half};
    }
    case DrawCall::Kind::kFillEllipse: {
      // The rect holds a centre and radii here, so upright() would not fit: centre (50, 40) with
      // radii 10 and 5 gives 40, 35, 60, 45.
      const double rx = std::abs(call.rect.right);
      const double ry = std::abs(call.rect.bottom);
      return {call.rect.left - rx, call.rect.top - ry, call.rect.left + rx, call.rect.top + ry};
    }
    // Named one by one without a default, so that a compiler's switch warning can point here when
    // a kind is added. Text counts as staying within the rect it is drawn in.
    case DrawCall::Kind::kFillRect:
    case DrawCall::Kind::kFillRoundedRect:
    case DrawCall::Kind::kFillGradient:
    case DrawCall::Kind::kText:
    case DrawCall::Kind::kImage:
      break;
  }
  return upright(call.rect);
}

// The smallest rectangle holding both, which also takes in the gap between them.
Rect united(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace

// The image pointer is left out on purpose, so calls kept from an earlier paint can be compared
// after their pictures are gone. A NaN radius, width or opacity makes a call unequal even to
// itself, so it counts as changed.
bool DrawCall::operator==(const DrawCall& other) const {
  return kind == other.kind && rect == other.rect && radius == other.radius &&
         line_width == other.line_width && opacity == other.opacity && colour == other.colour &&
         gradient_end == other.gradient_end && vertical == other.vertical && text == other.text &&
         format == other.format && image_serial == other.image_serial;
}

// Replays the call with the arguments its Sink method received. A new kind needs a case here, one
// in extent_of() and a Sink method that records it.
void DrawCall::draw(platform::Canvas& canvas) const {
  switch (kind) {
    case Kind::kClear:
      canvas.clear();
      return;
    case Kind::kFillRect:
      canvas.fill_rect(rect, colour);
      return;
    case Kind::kFillRoundedRect:
      canvas.fill_rounded_rect(rect, radius, colour);
      return;
    case Kind::kStrokeRoundedRect:
      canvas.stroke_rounded_rect(rect, radius, line_width, colour);
      return;
    case Kind::kFillEllipse:
      canvas.fill_ellipse(rect.left, rect.top, rect.right, rect.bottom, colour);
      return;
    case Kind::kFillGradient:
      canvas.fill_gradient(rect, colour, gradient_end, vertical);
      return;
    case Kind::kText:
      canvas.draw_text(text, format, rect, colour);
      return;
    case Kind::kImage:
      // The picture is borrowed, not owned: it must outlive the replay of the recording.
      canvas.draw_image(*image, rect, opacity);
      return;
  }
}

// Keeps a reference to the measuring canvas, which must outlive the recording. The sinks refer
// back to this object, hence the deleted copies.
PaintRecording::PaintRecording(platform::Canvas& measure, double scale)
    : measure_(measure), scale_(scale) {}

// Rounds outwards to whole pixels: at scale 1.25 an extent from 10 to 20 becomes 12.5 to 25, and
// its box 12 to 25.
PaintRecording::Box PaintRecording::box_of(const DrawCall& call) const {
  const Rect extent = extent_of(call);
  if (std::isnan(extent.left) || std::isnan(extent.top) || std::isnan(extent.right) ||
      std::isnan(extent.bottom)) {
    // Comparisons with NaN are false, so a box with a NaN edge would seem to touch nothing; an
    // infinite one meets the others instead.
    return {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  }
  return {std::floor(extent.left * scale_), std::floor(extent.top * scale_),
          std::ceil(extent.right * scale_), std::ceil(extent.bottom * scale_)};
}

// `base` is only a request: a base call over an earlier top call is moved to the top, and its own
// box then moves later base calls over it as well.
void PaintRecording::record(DrawCall call, bool base) {
  const Box box = box_of(call);
  if (base) {
    for (const Box& earlier : top_boxes_) {
      // Strict comparisons, because boxes end before their right and bottom edges: one ending at
      // 20 and one starting at 20 share no pixel.
      if (box.left < earlier.right && earlier.left < box.right && box.top < earlier.bottom &&
          earlier.top < box.bottom) {
        base = false;
        break;
      }
    }
  }
  // Noted after the choice above is final, since draw_in_order() picks the list to read from by
  // this flag.
  order_.push_back(base);
  if (base) {
    const Rect extent = extent_of(call);
    // Here a shared edge is enough, unlike for the boxes: areas 0 to 10 and 10 to 20 become one
    // from 0 to 20. A grown area may come to overlap another; both stay, and the cover remains
    // complete.
    const auto met = std::find_if(base_areas_.begin(), base_areas_.end(), [&](const Rect& area) {
      return extent.left <= area.right && area.left <= extent.right && extent.top <= area.bottom &&
             area.top <= extent.bottom;
    });
    if (met != base_areas_.end()) {
      *met = united(*met, extent);
    } else {
      base_areas_.push_back(extent);
    }
    base_calls_.push_back(std::move(call));
  } else {
    top_boxes_.push_back(box);
    top_calls_.push_back(std::move(call));
  }
}

// Each list has its own cursor: the flags base, top, base draw base call 0, top call 0, base call
// 1.
void PaintRecording::draw_in_order(platform::Canvas& canvas) const {
  std::size_t next_base = 0;
  std::size_t next_top = 0;
  for (const bool base : order_) {
    (base ? base_calls_[next_base++] : top_calls_[next_top++]).draw(canvas);
  }
}

void PaintRecording::draw_base(platform::Canvas& canvas) const {
  for (const DrawCall& call : base_calls_) {
    call.draw(canvas);
  }
}

void PaintRecording::draw_top(platform::Canvas& canvas) const {
  for (const DrawCall& call : top_calls_) {
    call.draw(canvas);
  }
}

// Each index must be below the number of top calls, and ascending indices keep overlapping calls
// in their recorded order.
void PaintRecording::draw_top(platform::Canvas& canvas,
                              std::span<const std::size_t> indices) const {
  for (const std::size_t index : indices) {
    top_calls_[index].draw(canvas);
  }
}

namespace {

// Fields the kind does not use keep their defaults, so they cannot make two otherwise equal calls
// differ.
DrawCall call_of(DrawCall::Kind kind, const Rect& rect, const platform::Colour& colour) {
  DrawCall call;
  call.kind = kind;
  call.rect = rect;
  call.colour = colour;
  return call;
}

}  // namespace

void PaintRecording::Sink::clear() {
  recording_.record(call_of(DrawCall::Kind::kClear, kEverywhere, {}), base_);
}

void PaintRecording::Sink::fill_rect(const Rect& rect, const platform::Colour& colour) {
  recording_.record(call_of(DrawCall::Kind::kFillRect, rect, colour), base_);
}

void PaintRecording::Sink::fill_rounded_rect(const Rect& rect, double radius,
                                             const platform::Colour& colour) {
  DrawCall call = call_of(DrawCall::Kind::kFillRoundedRect, rect, colour);
  call.radius = radius;
  recording_.record(std::move(call), base_);
}

void PaintRecording::Sink::stroke_rounded_rect(const Rect& rect, double radius, double width,
                                               const platform::Colour& colour) {
  DrawCall call = call_of(DrawCall::Kind::kStrokeRoundedRect, rect, colour);
  call.radius = radius;
  call.line_width = width;
  recording_.record(std::move(call), base_);
}

void PaintRecording::Sink::fill_ellipse(double centre_x, double centre_y, double radius_x,
                                        double radius_y, const platform::Colour& colour) {
  recording_.record(
      call_of(DrawCall::Kind::kFillEllipse, {centre_x, centre_y, radius_x, radius_y}, colour),
      base_);
}

void PaintRecording::Sink::fill_gradient(const Rect& rect, const platform::Colour& from,
                                         const platform::Colour& to, bool vertical) {
  DrawCall call = call_of(DrawCall::Kind::kFillGradient, rect, from);
  call.gradient_end = to;
  call.vertical = vertical;
  recording_.record(std::move(call), base_);
}

void PaintRecording::Sink::draw_text(std::string_view utf8, const platform::TextFormat& format,
                                     const Rect& rect, const platform::Colour& colour) {
  DrawCall call = call_of(DrawCall::Kind::kText, rect, colour);
  // Copied, because the caller's text need not live until the replay.
  call.text = std::string(utf8);
  call.format = format;
  recording_.record(std::move(call), base_);
}

double PaintRecording::Sink::text_width(std::string_view utf8, const platform::TextFormat& format) {
  return recording_.measure_.text_width(utf8, format);
}

void PaintRecording::Sink::draw_image(const platform::CanvasImage& image, const Rect& rect,
                                      double opacity) {
  DrawCall call = call_of(DrawCall::Kind::kImage, rect, {});
  call.opacity = opacity;
  // The serial serves comparison with later paints, the address below serves drawing in this one.
  call.image_serial = image.serial();
  call.image = &image;
  recording_.record(std::move(call), base_);
}

std::shared_ptr<platform::CanvasImage> PaintRecording::Sink::make_image(
    const platform::BgraImage& image) {
  return recording_.measure_.make_image(image);
}

std::shared_ptr<platform::CanvasImage> PaintRecording::Sink::make_shared_image(
    std::shared_ptr<const platform::BgraImage> image) {
  return recording_.measure_.make_shared_image(std::move(image));
}

}  // namespace orlu::native_overlay
