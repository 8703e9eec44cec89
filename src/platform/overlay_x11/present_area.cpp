/*
 * Keeps account of what the window still shows of the picture between presents. lose and lose_all
 * record what went missing, and take adds the picture's own changes, reduces everything to
 * disjoint boxes through banded_union and counts the window as whole again. The caller must
 * therefore really copy every box that take returns.
 */
#include "platform/overlay_x11/present_area.h"

#include <algorithm>
#include <utility>

namespace orlu::platform::overlay_x11 {
namespace {

// Exposures past this many are taken as the whole window lost: an expose storm costs one
// whole present, not a long list.
constexpr std::size_t kMostLostBoxes = 64;

using Columns = std::vector<std::pair<std::int32_t, std::int32_t>>;  // [first, end)

}  // namespace

// Cuts the picture at every top and bottom edge, so that a box covers a band fully or not at all.
// The boxes {0,0,4,4} and {2,2,4,4} give the edges 0, 2, 4, 6 and three bands, with the columns 0
// to 4, 0 to 6 and 2 to 6.
std::vector<PixelRect> banded_union(std::span<const PixelRect> boxes, std::int32_t width,
                                    std::int32_t height) {
  std::vector<PixelRect> inside;
  std::vector<std::int32_t> edges;
  for (const PixelRect& box : boxes) {
    const std::int32_t x0 = std::clamp(box.x, 0, width);
    const std::int32_t y0 = std::clamp(box.y, 0, height);
    const std::int32_t x1 = std::clamp(box.x + std::max(box.width, 0), 0, width);
    const std::int32_t y1 = std::clamp(box.y + std::max(box.height, 0), 0, height);
    if (x0 < x1 && y0 < y1) {
      inside.push_back({x0, y0, x1 - x0, y1 - y0});
      edges.push_back(y0);
      edges.push_back(y1);
    }
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  std::vector<PixelRect> out;
  Columns last;             // the columns of the band that ends at `last_end`
  std::size_t last_at = 0;  // where that band's boxes begin in `out`
  // No clipped edge is negative, so the first band cannot be taken for a continuation.
  std::int32_t last_end = -1;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    const std::int32_t top = edges[e];
    const std::int32_t bottom = edges[e + 1];
    Columns columns;
    for (const PixelRect& box : inside) {
      if (box.y <= top && bottom <= box.y + box.height) {
        columns.emplace_back(box.x, box.x + box.width);
      }
    }
    std::sort(columns.begin(), columns.end());
    Columns merged;
    for (const auto& [first, end] : columns) {
      // Columns that merely touch are joined too: [0, 4) and [4, 6) become [0, 6).
      if (!merged.empty() && first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, end);
      } else {
        merged.emplace_back(first, end);
      }
    }
    if (merged.empty()) {
      // `last_end` stays where it was, so equal columns on both sides of a gap are not merged
      // across it.
      continue;
    }
    if (top == last_end && merged == last) {
      for (std::size_t k = last_at; k < out.size(); ++k) {
        out[k].height = bottom - out[k].y;
      }
    } else {
      last_at = out.size();
      for (const auto& [first, end] : merged) {
        out.push_back({first, top, end - first, bottom - top});
      }
      last = std::move(merged);
    }
    last_end = bottom;
  }
  return out;
}

void PresentArea::lose_all() {
  held_.reset();
  lost_.clear();
}

void PresentArea::lose(const PixelRect& box) {
  if (!held_) {
    // The next take copies the whole picture anyway, so single boxes need no record.
    return;
  }
  if (lost_.size() == kMostLostBoxes) {
    lose_all();
    return;
  }
  lost_.push_back(box);
}

std::vector<PixelRect> PresentArea::take(std::span<const PixelRect> changed, std::int32_t width,
                                         std::int32_t height) {
  const Size size{width, height};
  std::vector<PixelRect> boxes;
  // An empty `held_` compares unequal to any size, so a first present and a new picture size both
  // copy everything.
  if (held_ != size) {
    boxes.push_back({0, 0, width, height});
  } else {
    boxes = std::move(lost_);
    boxes.insert(boxes.end(), changed.begin(), changed.end());
  }
  held_ = size;
  lost_.clear();
  return banded_union(boxes, width, height);
}

}  // namespace orlu::platform::overlay_x11
