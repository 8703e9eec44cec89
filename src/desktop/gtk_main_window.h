// The main window's operations over GTK and X11: the shell's window plus keep-above, refusing
// focus, showing without focus and activation through the window manager (EWMH).
#pragma once

#include <memory>

#include "app/window_ops.h"
#include "platform/desktop/x11_desktop.h"
#include "shell/shell.h"

namespace orlu::desktop {

// Finds the shell's window "main" and wraps it. Main thread.
class GtkMainWindowLocator final : public app::MainWindowLocator {
 public:
  GtkMainWindowLocator(shell::Shell& shell, platform::desktop::X11Desktop& desktop);
  ~GtkMainWindowLocator() override;

  app::MainWindow* main_window() override;

 private:
  shell::Shell& shell_;
  platform::desktop::X11Desktop& desktop_;
  shell::Window* wrapped_ = nullptr;
  std::unique_ptr<app::MainWindow> window_;
};

}  // namespace orlu::desktop
