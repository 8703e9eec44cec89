/*
 * Decides which desktop window the overlay follows, cheapest check first: the cached window is
 * tested on its own, and the full list is walked only when that fails. The two paths differ in
 * strictness, because the walk also demands the game's process, visibility and a non-empty client
 * area. Nothing is remembered here, so the caller has to hand in the previous result.
 */
#include "native_overlay/dota_window/dota_window.h"

#include <cstdio>

namespace orlu::native_overlay {
namespace {

std::optional<DotaWindow> keep_cached(const DotaWindow& cached, GameWindowSource& source) {
  // An unknown owner is an empty optional, which compares unequal to any pid, so it drops the
  // cache too.
  if (!source.present(cached.window) || source.window_pid(cached.window) != cached.pid) {
    return std::nullopt;
  }
  const std::optional<PixelRect> client = source.client_rect_on_screen(cached.window);
  if (!client) {
    return std::nullopt;
  }
  return DotaWindow{*client, cached.window, cached.pid};
}

// The owner is asked first: the other facts of a window that is not the game's are never needed.
std::optional<DotaWindow> game_window(WindowHandle window, GameWindowSource& source) {
  const std::optional<std::uint32_t> pid = source.window_pid(window);
  if (!pid || *pid == 0 || !source.is_game_process(*pid) || !source.visible(window)) {
    return std::nullopt;
  }
  const std::optional<PixelRect> client = source.client_rect_on_screen(window);
  if (!client || client->width <= 0 || client->height <= 0) {
    return std::nullopt;
  }
  return DotaWindow{*client, window, *pid};
}

}  // namespace

std::optional<DotaWindow> find_dota_window(const std::optional<DotaWindow>& cached,
                                           GameWindowSource& source) {
  if (cached) {
    if (std::optional<DotaWindow> kept = keep_cached(*cached, source)) {
      return kept;
    }
  }
  // With several matching windows, the list's order decides.
  for (const WindowHandle window : source.top_level_windows()) {
    if (std::optional<DotaWindow> found = game_window(window, source)) {
      return found;
    }
  }
  return std::nullopt;
}

std::string window_handle_text(WindowHandle window) {
  // Sixteen hexadecimal digits and the terminator fit easily; handle 0x1A2B gives "HWND(0x1a2b)".
  char digits[32];
  std::snprintf(digits, sizeof digits, "%llx", static_cast<unsigned long long>(window));
  return std::string("HWND(0x") + digits + ")";
}

}  // namespace orlu::native_overlay
