// One step of the overlay's game-window tracking as pure decisions: which line to write, the
// timer's period, whether the overlay shows, where it goes and whether it repaints.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "native_overlay/dota_window/dota_window.h"

namespace orlu::native_overlay {

inline constexpr std::chrono::milliseconds kTrackingPeriodFound{500};
inline constexpr std::chrono::milliseconds kTrackingPeriodLost{1500};

// 500 ms while the game window is found, 1500 ms while it is not.
std::chrono::milliseconds tracking_period(bool found);

// "NATIVE_DOTA_FOUND pid=... hwnd=..." when a window is found that was not cached (or another
// one was), "NATIVE_DOTA_LOST" when the cached one is gone; none otherwise.
std::optional<std::string> tracking_line(const std::optional<DotaWindow>& cached,
                                         const std::optional<DotaWindow>& found);

// Who has the foreground as the desktop reports it.
struct ForegroundFacts {
  std::optional<WindowHandle> active_window;
  std::optional<std::uint32_t> active_pid;  // the active window's process
  // A state is stored, one of the overlay's text inputs is active and the overlay has the
  // keyboard.
  bool overlay_in_front = false;
};

// The game counts as in front when the active window is its window or belongs to its process.
bool game_in_front(const DotaWindow& game, const ForegroundFacts& foreground);

struct TrackingStep {
  bool show = false;
  std::optional<PixelRect> place;  // set while shown: the game's client area
  bool repaint = false;
};

// Shown over the found game window while it or the overlay is in front, hidden otherwise. A
// repaint follows a move or resize (against the cached window) and the overlay being shown anew.
TrackingStep tracking_step(const std::optional<DotaWindow>& cached,
                           const std::optional<DotaWindow>& found, bool shown,
                           const ForegroundFacts& foreground);

}  // namespace orlu::native_overlay
