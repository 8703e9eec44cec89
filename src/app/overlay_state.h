// OverlayState: whether the main window is shown over the game, and the game it was shown over.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/window_ops.h"
#include "support/guarded.h"

namespace orlu::app {

struct OverlayState {
  std::optional<std::uint32_t> dota_pid;
  WindowHandle dota_hwnd = 0;
  bool shown_over_dota = false;
  bool search_input_active = false;
};

using OverlayStateGuard = Guarded<OverlayState>;

inline constexpr std::string_view kOverlayStateUnavailable = "overlay state unavailable";
inline constexpr std::string_view kMainWindowUnavailable = "main window unavailable";
inline constexpr std::string_view kRootWindowUnavailable = "root window handle unavailable";
inline constexpr std::string_view kRemainsVisible = "overlay remains visible after SW_HIDE";

}  // namespace orlu::app
