// The overlay's colours and text formats, named once.
#pragma once

#include "platform/canvas.h"

namespace orlu::native_overlay::theme {

using platform::Colour;
using platform::TextAlign;
using platform::TextFormat;

inline constexpr Colour text_primary{0.945f, 0.953f, 0.961f, 1};
inline constexpr Colour text_secondary{0.627f, 0.663f, 0.698f, 1};
inline constexpr Colour text_muted{0.451f, 0.490f, 0.529f, 1};
inline constexpr Colour panel_fill{0.035f, 0.055f, 0.075f, 0.992f};
inline constexpr Colour tile_fill_even{0.051f, 0.078f, 0.102f, 0.992f};
inline constexpr Colour tile_fill_odd{0.059f, 0.090f, 0.114f, 0.992f};
inline constexpr Colour border{0.161f, 0.204f, 0.243f, 1};
inline constexpr Colour border_inner{0.102f, 0.137f, 0.165f, 1};
inline constexpr Colour divider{0.075f, 0.102f, 0.125f, 1};
inline constexpr Colour border_active{0.529f, 0.592f, 0.647f, 1};
inline constexpr Colour accent_green{0.416f, 0.651f, 0.482f, 1};
inline constexpr Colour accent_red{0.733f, 0.388f, 0.396f, 1};
inline constexpr Colour accent_amber{0.784f, 0.584f, 0.310f, 1};
inline constexpr Colour text_on_light{0.035f, 0.055f, 0.075f, 1};
// The gradient of a button that takes clicks, from top to bottom, and of one that is on.
inline constexpr Colour button_top{0.086f, 0.133f, 0.169f, 0.995f};
inline constexpr Colour button_bottom{0.059f, 0.098f, 0.129f, 0.995f};
inline constexpr Colour button_on_top{0.110f, 0.165f, 0.204f, 0.995f};
inline constexpr Colour button_on_bottom{0.071f, 0.118f, 0.153f, 0.995f};
// A box that looks like a button but takes no click: flat, darker and with a faint border.
inline constexpr Colour inactive_fill{0.043f, 0.066f, 0.086f, 0.995f};
// Laid over what lies under an open view and takes no click there.
inline constexpr Colour veil{0.020f, 0.031f, 0.043f, 0.78f};

inline constexpr TextFormat title_text{17, true, TextAlign::leading, false};
inline constexpr TextFormat column_header{11, true, TextAlign::centre, false};
inline constexpr TextFormat row_name{16, true, TextAlign::leading, false};
inline constexpr TextFormat strong{15, true, TextAlign::leading, false};
inline constexpr TextFormat strong_centered{15, true, TextAlign::centre, false};
inline constexpr TextFormat emphasis{13, true, TextAlign::leading, false};
inline constexpr TextFormat body{12, false, TextAlign::leading, false};
inline constexpr TextFormat caption{10, false, TextAlign::leading, false};
inline constexpr TextFormat tag{10.5f, true, TextAlign::leading, false};
inline constexpr TextFormat button{11, true, TextAlign::centre, false};
inline constexpr TextFormat badge{9, false, TextAlign::leading, true};
inline constexpr TextFormat section{12, true, TextAlign::leading, false};

}  // namespace orlu::native_overlay::theme
