/*
 * Turns the alpha bytes of a picture into rectangles in two steps: each row becomes an ordered
 * list of column runs, then neighbouring rows with equal runs merge into one band. drawn_region
 * does this for the whole picture, while DrawnRegion keeps the runs between calls. There, changed
 * gathers boxes and region uses them up, rereading just the columns they cover before it rebuilds
 * the bands. A forget, a new size or too many boxes makes the next region read everything.
 */
#include "native_overlay/window/drawn_region.h"

#include <algorithm>
#include <utility>

namespace orlu::native_overlay {
namespace {

using Runs = DrawnRegion::Runs;

// Changed boxes past this many before a region is asked for (while a compositor runs, none is)
// are taken as the whole picture changed.
constexpr std::size_t kMostPendingBoxes = 64;

// Adds the run [first, end) after the runs before it, joining one that ends where it begins.
void append_run(std::int32_t first, std::int32_t end, Runs& runs) {
  if (first >= end) {
    return;
  }
  // Joining keeps equal rows equal as lists, which bands_of relies on: [2, 5) followed by [5, 9)
  // is stored as [2, 9).
  if (!runs.empty() && runs.back().second == first) {
    runs.back().second = end;
  } else {
    runs.emplace_back(first, end);
  }
}

// Adds the drawn runs of a row's columns [x0, x1).
void append_runs(const std::uint8_t* row, std::int32_t x0, std::int32_t x1, Runs& runs) {
  std::int32_t start = -1;
  for (std::int32_t x = x0; x < x1; ++x) {
    // Alpha is the fourth byte of a pixel, so column 2 is read at byte 11.
    const bool drawn = row[std::size_t(x) * 4 + 3] != 0;
    if (drawn && start < 0) {
      start = x;
    } else if (!drawn && start >= 0) {
      append_run(start, x, runs);
      start = -1;
    }
  }
  if (start >= 0) {
    append_run(start, x1, runs);
  }
}

// The row's runs with its columns [x0, x1) read again from the picture.
Runs reread(const Runs& old, const std::uint8_t* row, std::int32_t x0, std::int32_t x1) {
  Runs runs;
  runs.reserve(old.size() + 2);
  // An old run [2, 10) around columns [4, 6) gives [2, 4) here and [6, 10) in the last loop; if
  // the reread columns are drawn, all three pieces join again. A run wholly on the other side
  // comes out with its end at or before its start, and append_run drops it.
  for (const auto& [first, end] : old) {
    append_run(first, std::min(end, x0), runs);
  }
  append_runs(row, x0, x1, runs);
  for (const auto& [first, end] : old) {
    append_run(std::max(first, x1), end, runs);
  }
  return runs;
}

// Rows of runs as bands of rectangles from the top.
std::vector<PixelRect> bands_of(const std::vector<Runs>& rows) {
  std::vector<PixelRect> rects;
  const Runs* band = nullptr;
  std::int32_t band_top = 0;
  const auto close_band = [&](std::int32_t bottom) {
    if (band != nullptr) {
      for (const auto& [first, end] : *band) {
        rects.push_back({first, band_top, end - first, bottom - band_top});
      }
    }
  };
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (band == nullptr || rows[y] != *band) {
      // A band of rows without runs adds no rectangle, so gaps need no special case.
      close_band(static_cast<std::int32_t>(y));
      band = &rows[y];
      band_top = static_cast<std::int32_t>(y);
    }
  }
  close_band(static_cast<std::int32_t>(rows.size()));
  return rects;
}

std::vector<Runs> all_rows(std::span<const std::uint8_t> pixels, std::uint32_t width,
                           std::uint32_t height) {
  const std::size_t stride = std::size_t{width} * 4;
  std::vector<Runs> rows(height);
  for (std::uint32_t y = 0; y < height; ++y) {
    append_runs(pixels.data() + stride * y, 0, static_cast<std::int32_t>(width), rows[y]);
  }
  return rows;
}

bool fills(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
  return width != 0 && pixels.size() >= std::size_t{width} * 4 * height;
}

}  // namespace

std::vector<PixelRect> drawn_region(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                    std::uint32_t height) {
  if (!fills(pixels, width, height)) {
    return {};
  }
  return bands_of(all_rows(pixels, width, height));
}

void DrawnRegion::changed(std::span<const PixelRect> boxes) {
  if (all_pending_) {
    return;
  }
  // With 60 boxes pending, 5 more drop them all, and later boxes are ignored until region has read
  // the whole picture.
  if (pending_.size() + boxes.size() > kMostPendingBoxes) {
    forget();
    return;
  }
  pending_.insert(pending_.end(), boxes.begin(), boxes.end());
}

void DrawnRegion::forget() {
  all_pending_ = true;
  pending_.clear();
  rows_.clear();
  region_.clear();
}

std::vector<PixelRect> DrawnRegion::region(std::span<const std::uint8_t> pixels,
                                           std::uint32_t width, std::uint32_t height) {
  if (!fills(pixels, width, height)) {
    forget();
    return {};
  }
  // A full read leaves one entry in rows_ per picture row, which the indexing by y below depends
  // on.
  if (all_pending_ || width != width_ || height != height_) {
    rows_ = all_rows(pixels, width, height);
    width_ = width;
    height_ = height;
  } else if (!pending_.empty()) {
    const std::size_t stride = std::size_t{width} * 4;
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    for (const PixelRect& box : pending_) {
      // A box may reach past the picture: x -3 with width 5 covers columns [0, 2).
      const std::int32_t x0 = std::clamp(box.x, 0, w);
      const std::int32_t x1 = std::clamp(box.x + box.width, 0, w);
      const std::int32_t y1 = std::clamp(box.y + box.height, 0, h);
      for (std::int32_t y = std::clamp(box.y, 0, h); x0 < x1 && y < y1; ++y) {
        rows_[std::size_t(y)] =
            reread(rows_[std::size_t(y)], pixels.data() + stride * std::size_t(y), x0, x1);
      }
    }
  } else {
    return region_;
  }
  all_pending_ = false;
  pending_.clear();
  region_ = bands_of(rows_);
  return region_;
}

}  // namespace orlu::native_overlay
