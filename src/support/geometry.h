// Rectangles of the overlay in device-independent pixels (DIP): left, top, right, bottom, with
// both edges inside; and the one whole-pixel rectangle for everything the system measures in
// pixels (windows, their client areas, input regions).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orlu {

struct Point {
  double x = 0;
  double y = 0;
};

struct Rect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  // Inverted or empty rectangles contain no point.
  constexpr bool contains(Point p) const {
    return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
  }
  constexpr double width() const { return right - left; }
  constexpr double height() const { return bottom - top; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Pixels per DIP for a window's DPI; below 96 DPI nothing is scaled up.
constexpr double dpi_scale(std::uint32_t dpi) {
  return static_cast<double>(std::max<std::uint32_t>(dpi, 96)) / 96.0;
}

// Every point: the answer of a target that takes the rest of the client area.
inline constexpr Rect kEverywhere{
    -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};

// The points in both (possibly inverted, then empty).
constexpr Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// max(v, low), then min(..., high), in that order.
constexpr double clamp_to(double v, double low, double high) {
  return std::min(std::max(v, low), high);
}

// A rectangle of whole pixels: columns x .. x + width - 1, rows y .. y + height - 1.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace orlu
