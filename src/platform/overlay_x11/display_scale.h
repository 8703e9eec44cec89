// The desktop's DPI as X11 desktops publish it, and the overlay's scale from it: the XSETTINGS
// value Xft/DPI (what GTK follows) before the screen's resource Xft.dpi.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orlu::platform::overlay_x11 {

// Xft/DPI from an _XSETTINGS_SETTINGS property's bytes (an integer in 1024ths of a DPI); none
// when the bytes hold no such integer or are cut short.
std::optional<double> xsettings_dpi(std::span<const std::uint8_t> settings);

// Xft.dpi from a RESOURCE_MANAGER text ("Xft.dpi:\t144" on a line of its own); none without it.
std::optional<double> resource_dpi(std::string_view resources);

// Pixels per DIP: max(dpi, 96) / 96 from the first DPI known, 1 without one.
double overlay_scale(std::optional<double> xsettings, std::optional<double> resource);

}  // namespace orlu::platform::overlay_x11
