// The header glyph: the application icon turned into light grey strokes whose opacity follows
// the icon's brightness, with isolated faint specks removed.
#pragma once

#include <cstdint>
#include <span>

namespace orlu::native_overlay {

// `pixels` are premultiplied BGRA rows of `width` pixels. Left unchanged when `width` is 0 or
// the length is not a whole number of rows.
void make_monochrome_glyph(std::span<std::uint8_t> pixels, std::uint32_t width);

}  // namespace orlu::native_overlay
