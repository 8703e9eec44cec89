/*
 * Shows a GtkStatusIcon in an X11 system tray and turns its mouse signals into events for the
 * callbacks in the options. The factory runs build() before handing the object out, so the other
 * methods can rely on menu_ and icon_ being set. Presses and releases go to on_icon_event, while a
 * popup request opens the TrayMenu, whose items report to on_menu_event. A separate query tells
 * whether the screen has a tray manager at that moment.
 */
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib names its status type with a macro that would replace ours.
#undef Status

#include <string>

#include "desktop/gdk_image.h"
#include "desktop/tray_icon_kinds.h"
#include "desktop/tray_menu.h"

namespace orlu::desktop {
namespace {

// Maps X11 button numbers; anything past the first three, such as a side button 8, becomes
// `other`.
app::TrayButton button_of(guint button) {
  switch (button) {
    case 1:
      return app::TrayButton::left;
    case 2:
      return app::TrayButton::middle;
    case 3:
      return app::TrayButton::right;
    default:
      return app::TrayButton::other;
  }
}

// GtkStatusIcon is deprecated in GTK 3 but is the toolkit's only XEmbed tray icon.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

class XEmbedTrayIcon final : public XEmbedIcon {
 public:
  XEmbedTrayIcon(TrayIconOptions options, bool shown)
      : options_(std::move(options)), shown_(shown) {}
  // The handlers hold a raw `this` and use menu_, so they are disconnected before the icon's
  // reference is dropped and before the members are destroyed. icon_ is still null when build()
  // failed early.
  ~XEmbedTrayIcon() override {
    if (icon_ != nullptr) {
      g_signal_handlers_disconnect_by_data(icon_, this);
      g_object_unref(icon_);
    }
  }
  XEmbedTrayIcon(const XEmbedTrayIcon&) = delete;
  XEmbedTrayIcon& operator=(const XEmbedTrayIcon&) = delete;

  // Must succeed before any other method is called, since they use icon_ and menu_ unchecked. On
  // failure the object can simply be destroyed, as the destructor copes with a partly built one.
  Status build() {
    auto menu = TrayMenu::create(options_.on_menu_event);
    if (!menu) {
      return Error{menu.error()};
    }
    menu_ = std::move(*menu);
    if (options_.image) {
      GdkPixbuf* pixbuf = pixbuf_from_rgba(*options_.image);
      if (pixbuf == nullptr) {
        return error("invalid tray icon image");
      }
      icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
      // The status icon holds its own reference to the pixbuf, so ours is released here.
      g_object_unref(pixbuf);
    } else {
      icon_ = gtk_status_icon_new();
    }
    if (icon_ == nullptr) {
      return error("cannot create the tray icon");
    }
    set_class_name();
    gtk_status_icon_set_has_tooltip(icon_, FALSE);
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(&XEmbedTrayIcon::on_button), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(&XEmbedTrayIcon::on_button), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(&XEmbedTrayIcon::on_popup), this);
    // A new GtkStatusIcon is visible by default, so the hidden state has to be set explicitly too.
    gtk_status_icon_set_visible(icon_, shown_ ? TRUE : FALSE);
    return {};
  }

  void set_shown(bool shown) override {
    shown_ = shown;
    gtk_status_icon_set_visible(icon_, shown ? TRUE : FALSE);
  }

  TrayKind kind() const override { return TrayKind::xembed; }
  bool activate_menu_item_for_test(std::string_view item_id) override {
    return menu_->activate(item_id);
  }

 private:
  // Handles both presses and releases. GDK sends a double click as press, release, press,
  // 2BUTTON_PRESS, release, so the callback gets the two ordinary presses as clicks besides the
  // double_click; a triple click adds a second double_click.
  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<XEmbedTrayIcon*>(data);
    app::TrayIconEvent reported;
    reported.button = button_of(event->button);
    reported.button_up = event->type == GDK_BUTTON_RELEASE;
    reported.kind = event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS
                        ? app::TrayIconEventKind::double_click
                        : app::TrayIconEventKind::click;
    if (self->options_.on_icon_event) {
      self->options_.on_icon_event(reported);
    }
    // FALSE lets GTK go on with its own handling, which emits "popup-menu" for a right press; TRUE
    // would keep the menu from opening.
    return FALSE;
  }

  // The right click opens the menu (the tray's own popup signal); a left click never does.
  static void on_popup(GtkStatusIcon*, guint, guint, gpointer data) {
    auto* self = static_cast<XEmbedTrayIcon*>(data);
    // With a null trigger event GTK takes the current event, here the click being handled, to
    // place the menu.
    gtk_menu_popup_at_pointer(self->menu_->menu(), nullptr);
  }

  // The identifier as the icon window's WM_CLASS, which trays read. gtk_status_icon_set_name
  // would do it through gtk_window_set_wmclass, which makes GTK print a Gdk-CRITICAL
  // (gdk_window_thaw_toplevel_updates) when the tray then sizes the embedded icon.
  void set_class_name() {
    GdkDisplay* display = gdk_display_get_default();
    // Window properties exist only on X11; on another backend, or without a display, the class
    // name is left unset.
    if (!GDK_IS_X11_DISPLAY(display)) {
      return;
    }
    GdkWindow* window =
        gdk_x11_window_lookup_for_display(display, gtk_status_icon_get_x11_window_id(icon_));
    if (window == nullptr) {
      return;
    }
    // WM_CLASS: instance name and class name, each ended by a zero byte.
    std::string value = options_.id + '\0' + options_.id + '\0';
    // The length is passed explicitly because the value contains zero bytes: the id "abc" gives 8
    // bytes, "abc", zero, "abc", zero.
    gdk_property_change(window, gdk_atom_intern_static_string("WM_CLASS"),
                        gdk_atom_intern_static_string("STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(value.data()),
                        static_cast<gint>(value.size()));
  }

  TrayIconOptions options_;
  std::unique_ptr<TrayMenu> menu_;
  bool shown_;
  // An owned reference, null until build() creates the icon.
  GtkStatusIcon* icon_ = nullptr;
};

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

Result<std::unique_ptr<XEmbedIcon>> create_xembed_tray_icon(TrayIconOptions options, bool shown) {
  return build_tray_icon<XEmbedIcon, XEmbedTrayIcon>(std::move(options), shown);
}

// Answers for the moment of the call only; a tray manager may start or quit right afterwards.
bool xembed_tray_manager_present() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return false;
  }
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  // The selection name carries the screen number: screen 0 gives "_NET_SYSTEM_TRAY_S0".
  const std::string selection =
      "_NET_SYSTEM_TRAY_S" +
      std::to_string(gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display)));
  // False makes XInternAtom create a missing atom, so the lookup also works when no tray has ever
  // run; the selection then has no owner and the result is false.
  return XGetSelectionOwner(xdisplay, XInternAtom(xdisplay, selection.c_str(), False)) != None;
}

}  // namespace orlu::desktop
