#include "native_overlay/renderer/paint_damage.h"

#include <algorithm>
#include <cmath>

namespace orlu::native_overlay {
namespace {

// How far ahead the matching looks for a call that went or came: a roster row's calls.
constexpr std::size_t kLookAhead = 64;
// Passes over the calls that grow the area; a longer chain of calls over one another has the
// whole picture drawn again instead.
constexpr std::size_t kMostPasses = 6;

// Whole device pixels [x0, x1) x [y0, y1), inside the picture.
struct Pixels {
  std::int32_t x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool meets(const Pixels& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool holds(const Pixels& o) const { return x0 <= o.x0 && o.x1 <= x1 && y0 <= o.y0 && o.y1 <= y1; }
};

// A call's box with a pixel of room on every side (antialiasing, curves flattened a little past
// their path), cut to the picture; an unbounded box is the whole picture.
Pixels pixels_of(const PaintRecording::Box& box, std::uint32_t width, std::uint32_t height) {
  auto edge = [](double device, std::uint32_t limit) {
    if (std::isnan(device)) {
      return std::int32_t{0};
    }
    return static_cast<std::int32_t>(std::clamp(device, 0.0, static_cast<double>(limit)));
  };
  return {edge(box.left - 1, width), edge(box.top - 1, height), edge(box.right + 1, width),
          edge(box.bottom + 1, height)};
}

}  // namespace

Repaint repaint_of(std::span<const DrawCall> before,
                   std::span<const PaintRecording::Box> before_boxes,
                   std::span<const DrawCall> after,
                   std::span<const PaintRecording::Box> after_boxes, std::uint32_t width,
                   std::uint32_t height) {
  std::vector<Pixels> area;
  // A box another already holds adds nothing.
  auto join = [&](const Pixels& p) {
    if (!p.empty() &&
        std::none_of(area.begin(), area.end(), [&](const Pixels& a) { return a.holds(p); })) {
      area.push_back(p);
    }
  };
  auto changed = [&](const PaintRecording::Box& box) { join(pixels_of(box, width, height)); };
  // Any order-keeping matching is sound; this one finds a call that went or came within a row's
  // worth of calls, and otherwise takes both calls as changed.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < before.size() && j < after.size()) {
    if (before[i] == after[j]) {
      ++i;
      ++j;
      continue;
    }
    std::size_t gone = i + 1;
    while (gone < std::min(before.size(), i + kLookAhead) && !(before[gone] == after[j])) {
      ++gone;
    }
    std::size_t came = j + 1;
    while (came < std::min(after.size(), j + kLookAhead) && !(after[came] == before[i])) {
      ++came;
    }
    const bool found_gone = gone < before.size() && before[gone] == after[j];
    const bool found_came = came < after.size() && after[came] == before[i];
    if (found_gone && (!found_came || gone - i <= came - j)) {
      for (; i < gone; ++i) {
        changed(before_boxes[i]);
      }
    } else if (found_came) {
      for (; j < came; ++j) {
        changed(after_boxes[j]);
      }
    } else {
      changed(before_boxes[i++]);
      changed(after_boxes[j++]);
    }
  }
  for (; i < before.size(); ++i) {
    changed(before_boxes[i]);
  }
  for (; j < after.size(); ++j) {
    changed(after_boxes[j]);
  }

  Repaint repaint;
  if (area.empty()) {
    return repaint;
  }
  // Every new call that meets the area is drawn again, whole: its box joins the area, until no
  // call outside it meets it.
  std::vector<Pixels> boxes;
  boxes.reserve(after.size());
  for (const PaintRecording::Box& box : after_boxes) {
    boxes.push_back(pixels_of(box, width, height));
  }
  std::vector<bool> drawn(after.size(), false);
  std::size_t passes = 0;
  for (bool grew = true; grew; ++passes) {
    if (passes == kMostPasses) {
      area.assign(
          1, Pixels{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
      drawn.assign(after.size(), true);
      break;
    }
    grew = false;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      if (drawn[k] || boxes[k].empty()) {
        continue;
      }
      if (std::any_of(area.begin(), area.end(),
                      [&](const Pixels& a) { return a.meets(boxes[k]); })) {
        drawn[k] = true;
        join(boxes[k]);
        grew = true;
      }
    }
  }
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    if (drawn[k]) {
      repaint.calls.push_back(k);
    }
  }
  repaint.area.reserve(area.size());
  for (const Pixels& p : area) {
    repaint.area.push_back({p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0});
  }
  return repaint;
}

}  // namespace orlu::native_overlay
