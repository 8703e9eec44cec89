/*
 * Compares the previous search result with the new one and derives the log line, timer period and
 * overlay placement, without keeping state.
 */
#include "native_overlay/dota_window/tracking.h"

namespace orlu::native_overlay {

std::chrono::milliseconds tracking_period(bool found) {
  return found ? kTrackingPeriodFound : kTrackingPeriodLost;
}

std::optional<std::string> tracking_line(const std::optional<DotaWindow>& cached,
                                         const std::optional<DotaWindow>& found) {
  // Only the handle is compared, so a window that merely moves writes no line.
  if (found && (!cached || cached->window != found->window)) {
    return "NATIVE_DOTA_FOUND pid=" + std::to_string(found->pid) +
           " hwnd=" + window_handle_text(found->window);
  }
  if (cached && !found) {
    return std::string("NATIVE_DOTA_LOST");
  }
  return std::nullopt;
}

bool game_in_front(const DotaWindow& game, const ForegroundFacts& foreground) {
  // An absent active window or pid equals nothing, so it never counts as the game.
  return foreground.active_window == game.window || foreground.active_pid == game.pid;
}

TrackingStep tracking_step(const std::optional<DotaWindow>& cached,
                           const std::optional<DotaWindow>& found, bool shown,
                           const ForegroundFacts& foreground) {
  if (!found || (!game_in_front(*found, foreground) && !foreground.overlay_in_front)) {
    return {};
  }
  // Another window with the same client area is no move, and then needs no repaint if already
  // shown.
  const bool moved = !cached || cached->client != found->client;
  return {true, found->client, moved || !shown};
}

}  // namespace orlu::native_overlay
