// What the main window's show and hide sequences need of the desktop: the main window's
// operations (the shell's four plus the native ones on its top-level window), the foreground
// query and the Escape-shortcut scheduling. The shell implements the window part over GTK/X11.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/geometry.h"
#include "support/result.h"
#include "support/window_handle.h"

namespace orlu::app {

// The web-view window labelled "main". Every call on the main thread.
class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // The shell's window operations; errors are the shell's texts.
  virtual Status set_always_on_top(bool on) = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focus() = 0;

  // The window's top-level native window; fails with "root window handle unavailable" or the
  // shell's text.
  virtual Result<WindowHandle> root_window() = 0;

  // Native operations on the top-level window.
  // While on, the window takes neither activation nor focus, mouse clicks included; each change
  // also refreshes the window frame.
  virtual void set_no_activate(WindowHandle root, bool on) = 0;
  virtual std::optional<PixelRect> window_rect(WindowHandle root) = 0;
  // Keeps the window above all others at `rect`, without activating it.
  virtual void place_top_most(WindowHandle root, const PixelRect& rect) = 0;
  virtual void show_without_activation(WindowHandle root) = 0;
  virtual void hide_native(WindowHandle root) = 0;
  virtual bool is_visible(WindowHandle root) = 0;
  // Makes `window` (this one's root or another program's window) the foreground window.
  virtual void set_foreground_window(WindowHandle window) = 0;
};

// The program the user works in: its foreground window and that window's process.
struct ForegroundProcess {
  std::string image_name;
  WindowHandle window = 0;
  std::uint32_t pid = 0;
};

class ForegroundQuery {
 public:
  virtual ~ForegroundQuery() = default;
  // None at the first step that fails. Any thread.
  virtual std::optional<ForegroundProcess> foreground_process() = 0;
};

class MainWindowLocator {
 public:
  virtual ~MainWindowLocator() = default;
  // The window labelled "main", or none. Main thread.
  virtual MainWindow* main_window() = 0;
};

// Asks for the Escape shortcut to be registered or unregistered; returns at once.
class EscapeShortcutScheduler {
 public:
  virtual ~EscapeShortcutScheduler() = default;
  virtual void schedule(bool register_shortcut) = 0;
};

}  // namespace orlu::app
