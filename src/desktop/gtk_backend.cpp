/*
 * Runs the GTK main loop, owns the web windows and carries work from any thread to the UI thread.
 * Tasks become idle sources on the default main context, and each one carries a shared flag that
 * tells it whether the backend still exists. A quit that comes before the loop starts is
 * remembered, so the next run returns at once with its exit code.
 */
#include "desktop/gtk_backend.h"

#include <gtk/gtk.h>

#include <exception>
#include <vector>

#include "desktop/gtk_web_window.h"
#include "support/diagnostics.h"

namespace orlu::desktop {
namespace {

class GtkBackend final : public shell::UiBackend {
 public:
  explicit GtkBackend(GtkBackendOptions options)
      : options_(std::move(options)), alive_(std::make_shared<bool>(true)) {}

  // UI thread. Tasks still queued are dropped unrun when they come up.
  ~GtkBackend() override {
    *alive_ = false;
    windows_.clear();
  }

  void dispatch(std::function<void()> task) override {
    // The task holds its own share of the flag, so the check stays valid after the backend is
    // destroyed.
    struct Queued {
      std::function<void()> task;
      std::shared_ptr<bool> alive;
    };
    // Same priority for every task: the main loop runs them in the order they were queued.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* queued = static_cast<Queued*>(data);
          if (*queued->alive) {
            // An exception must not unwind through GLib's C frames, so it ends here as a
            // diagnostic line.
            try {
              queued->task();
            } catch (const std::exception& failure) {
              write_diagnostic_line(std::string("SHELL_TASK_FAILED error=") + failure.what());
            }
          }
          // Removes the source after one run; GLib then calls the last lambda, which deletes the
          // Queued.
          return G_SOURCE_REMOVE;
        },
        new Queued{std::move(task), alive_},
        [](gpointer data) { delete static_cast<Queued*>(data); });
  }

  Result<shell::Window*> create_window(const shell::WindowConfig& config,
                                       shell::PageHooks hooks) override {
    auto window = GtkWebWindow::create(config, std::move(hooks), options_.data_directory);
    if (!window) {
      return Error{window.error()};
    }
    // Windows are held by pointer, so the addresses handed out stay good when the vector grows.
    windows_.push_back(std::move(*window));
    return windows_.back().get();
  }

  int run() override {
    if (!quit_requested_) {
      gtk_main();
    }
    // Clears an early quit once it has been used, so a later run enters the loop again.
    quit_requested_ = false;
    return exit_code_;
  }

  void quit(int exit_code) override {
    exit_code_ = exit_code;
    if (gtk_main_level() > 0) {
      gtk_main_quit();
    } else {
      quit_requested_ = true;
    }
  }

 private:
  GtkBackendOptions options_;
  std::shared_ptr<bool> alive_;  // read and written on the UI thread only
  std::vector<std::unique_ptr<GtkWebWindow>> windows_;
  int exit_code_ = 0;
  bool quit_requested_ = false;
};

}  // namespace

Result<std::unique_ptr<shell::UiBackend>> create_gtk_backend(GtkBackendOptions options) {
  // The static keeps the first outcome for the whole process: after a failure each later call
  // fails too, without trying again.
  static const bool initialised = gtk_init_check(nullptr, nullptr) != FALSE;
  if (!initialised) {
    return error("cannot open display");
  }
  return std::unique_ptr<shell::UiBackend>(std::make_unique<GtkBackend>(std::move(options)));
}

}  // namespace orlu::desktop
