// What a paint must draw again over the picture of the paint before it, when both begin from the
// same base: the device pixels where the two paints' top calls differ, and the new top calls that
// touch them. Calls are matched in their order, so a pixel outside the area meets the same calls
// in the same order in both paints and keeps its value. The area is grown until every call drawn
// again lies inside it whole, so those calls are drawn unclipped, as a paint from the base draws
// them, and touch nothing outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "native_overlay/renderer/paint_recording.h"
#include "support/geometry.h"

namespace orlu::native_overlay {

struct Repaint {
  std::vector<PixelRect> area;     // inside the picture; empty when nothing changed
  std::vector<std::size_t> calls;  // indices into the new calls, in their order
};

// `before` and `after` are the top calls of the two paints with their boxes (as PaintRecording
// gives them, at one scale), over a picture of `width` x `height` pixels.
Repaint repaint_of(std::span<const DrawCall> before,
                   std::span<const PaintRecording::Box> before_boxes,
                   std::span<const DrawCall> after,
                   std::span<const PaintRecording::Box> after_boxes, std::uint32_t width,
                   std::uint32_t height);

}  // namespace orlu::native_overlay
