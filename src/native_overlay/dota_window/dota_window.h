// The game window the overlay follows: finding it among the desktop's top-level windows, and
// keeping it while it stays valid. Portable: the desktop is reached through GameWindowSource.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/geometry.h"
#include "support/window_handle.h"

namespace orlu::native_overlay {

struct DotaWindow {
  PixelRect client;  // the client area in screen pixels
  WindowHandle window = 0;
  std::uint32_t pid = 0;
  friend bool operator==(const DotaWindow&, const DotaWindow&) = default;
};

// What the search asks of the desktop. Every answer is read fresh, but for the owner of a window
// that stays listed, which does not change.
class GameWindowSource {
 public:
  virtual ~GameWindowSource() = default;
  // The top-level application windows in the desktop's own order.
  virtual std::vector<WindowHandle> top_level_windows() = 0;
  // The window still exists and is not minimised.
  virtual bool present(WindowHandle window) = 0;
  // The window is shown (mapped and not minimised).
  virtual bool visible(WindowHandle window) = 0;
  // The process that owns the window; none when unknown or 0.
  virtual std::optional<std::uint32_t> window_pid(WindowHandle window) = 0;
  // The process runs the game (by its image name).
  virtual bool is_game_process(std::uint32_t pid) = 0;
  virtual std::optional<PixelRect> client_rect_on_screen(WindowHandle window) = 0;
};

// The cached window when it is still present, still owned by the same process and has a client
// rectangle (fresh, of any size); otherwise the first visible window of a game process with a
// non-empty client area, or none.
std::optional<DotaWindow> find_dota_window(const std::optional<DotaWindow>& cached,
                                           GameWindowSource& source);

// "0x" and the handle in lower-case hexadecimal inside "HWND(...)", as every overlay
// diagnostic writes a window.
std::string window_handle_text(WindowHandle window);

}  // namespace orlu::native_overlay
