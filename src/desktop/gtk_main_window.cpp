/*
 * Adapts the shell's main window to the program's window operations by calling GTK on its native
 * handle. Showing and hiding on request go through the shell's window, while the variants that
 * avoid focus act on the GTK widget directly and flush the display so that the X server gets the
 * requests at once. The locator builds the adapter on demand and keeps it for as long as the shell
 * reports the same window.
 */
#include "desktop/gtk_main_window.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib names its status type with a macro that would replace ours.
#undef Status

namespace orlu::desktop {
namespace {

class GtkMainWindow final : public app::MainWindow {
 public:
  GtkMainWindow(shell::Window& window, platform::desktop::X11Desktop& desktop)
      : window_(window), desktop_(desktop) {}

  Status set_always_on_top(bool on) override {
    gtk_window_set_keep_above(gtk_window(), on ? TRUE : FALSE);
    return {};
  }

  Status show() override { return window_.show(); }
  Status hide() override { return window_.hide(); }

  Status set_focus() override {
    gtk_window_present_with_time(gtk_window(), GDK_CURRENT_TIME);
    return {};
  }

  Result<WindowHandle> root_window() override {
    GtkWidget* widget = GTK_WIDGET(gtk_window());
    // Realizing creates the native window without showing it, so the handle can be had while the
    // window is still hidden.
    gtk_widget_realize(widget);
    GdkWindow* native = gtk_widget_get_window(widget);
    if (native == nullptr) {
      return error("root window handle unavailable");
    }
    if (!GDK_IS_X11_WINDOW(native)) {
      return error("the main window is not an X11 window");
    }
    // GTK's top-level window is the client window the window manager reparents.
    return static_cast<WindowHandle>(gdk_x11_window_get_xid(gdk_window_get_toplevel(native)));
  }

  // The handle is ignored here and in the methods below except set_foreground_window, since the
  // adapter serves one window. Both hints are inverted: with `on` true the window neither accepts
  // focus nor asks for it when it is mapped.
  void set_no_activate(WindowHandle, bool on) override {
    gtk_window_set_accept_focus(gtk_window(), on ? FALSE : TRUE);
    gtk_window_set_focus_on_map(gtk_window(), on ? FALSE : TRUE);
    flush();
  }

  std::optional<PixelRect> window_rect(WindowHandle) override {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(gtk_window(), &x, &y);
    gtk_window_get_size(gtk_window(), &width, &height);
    // A size without area is reported as no rectangle, so callers get only positive widths and
    // heights.
    if (width <= 0 || height <= 0) {
      return std::nullopt;
    }
    return PixelRect{x, y, width, height};
  }

  void place_top_most(WindowHandle, const PixelRect& rect) override {
    gtk_window_set_keep_above(gtk_window(), TRUE);
    gtk_window_move(gtk_window(), rect.x, rect.y);
    gtk_window_resize(gtk_window(), rect.width, rect.height);
  }

  void show_without_activation(WindowHandle) override {
    GtkWidget* widget = GTK_WIDGET(gtk_window());
    gtk_widget_realize(widget);
    // A user time of 0 asks the window manager not to focus the window when it maps.
    if (GdkWindow* native = gtk_widget_get_window(widget); GDK_IS_X11_WINDOW(native)) {
      gdk_x11_window_set_user_time(native, 0);
    }
    gtk_widget_show(widget);
    flush();
  }

  void hide_native(WindowHandle) override {
    gtk_widget_hide(GTK_WIDGET(gtk_window()));
    flush();
  }

  bool is_visible(WindowHandle) override { return window_.is_visible(); }

  void set_foreground_window(WindowHandle window) override {
    // GTK's buffered requests, such as a map just made, go out before the activation is asked for.
    flush();
    (void)desktop_.activate(static_cast<platform::desktop::XWindowId>(window));
  }

 private:
  GtkWindow* gtk_window() { return GTK_WINDOW(window_.native_handle()); }
  static void flush() { gdk_display_flush(gdk_display_get_default()); }

  shell::Window& window_;
  platform::desktop::X11Desktop& desktop_;
};

}  // namespace

GtkMainWindowLocator::GtkMainWindowLocator(shell::Shell& shell,
                                           platform::desktop::X11Desktop& desktop)
    : shell_(shell), desktop_(desktop) {}

GtkMainWindowLocator::~GtkMainWindowLocator() = default;

app::MainWindow* GtkMainWindowLocator::main_window() {
  shell::Window* current = shell_.window("main");
  if (current == nullptr) {
    return nullptr;
  }
  // The adapter holds a reference to the shell's window, so it is replaced when the shell reports
  // another one. A pointer returned earlier is invalid after that; callers should ask again rather
  // than keep it.
  if (current != wrapped_) {
    window_ = std::make_unique<GtkMainWindow>(*current, desktop_);
    wrapped_ = current;
  }
  return window_.get();
}

}  // namespace orlu::desktop
