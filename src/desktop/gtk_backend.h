// The web-view shell's backend on Linux: GTK 3 windows with a WebKitGTK 4.1 web view, the page
// served through the "orlu" URI scheme, calls through a script message handler with reply.
#pragma once

#include <filesystem>
#include <memory>

#include "shell/ui_backend.h"
#include "support/result.h"

namespace orlu::desktop {

struct GtkBackendOptions {
  // Where the web view keeps its data (the page's local storage persists here).
  std::filesystem::path data_directory;
};

// Main thread. Initialises GTK for the process on first use; fails with "cannot open display"
// when there is no display to show windows on.
Result<std::unique_ptr<shell::UiBackend>> create_gtk_backend(GtkBackendOptions options);

}  // namespace orlu::desktop
