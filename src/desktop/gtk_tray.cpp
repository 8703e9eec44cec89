/*
 * Builds a status icon and its popup menu, and turns GTK's signals into the program's tray events.
 * Everything the signal handlers touch lives in a heap-allocated Impl, whose address stays the
 * same when its owner moves, because GTK keeps raw pointers to it and to its items. Button presses
 * and releases go to the icon callback, the popup signal opens the menu, and an activated item
 * reports its identifier to the menu callback.
 */
#include "desktop/gtk_tray.h"

#include <gtk/gtk.h>

#include <vector>

namespace orlu::desktop {
namespace {

template <class T>
T* as(gpointer object) {
  return static_cast<T*>(object);
}

template <class Function>
GCallback callback(Function* function) {
  return reinterpret_cast<GCallback>(function);
}

app::TrayButton button_of(guint button) {
  switch (button) {
    case 1:
      return app::TrayButton::left;
    case 2:
      return app::TrayButton::middle;
    case 3:
      return app::TrayButton::right;
    // Anything beyond the three main buttons, such as the 8 and 9 of a mouse's side buttons, is
    // reported as other.
    default:
      return app::TrayButton::other;
  }
}

}  // namespace

// GtkStatusIcon is deprecated in GTK 3 but is the toolkit's only XEmbed tray icon.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

struct GtkTrayIcon::Impl {
  TrayIconOptions options;
  GtkStatusIcon* icon = nullptr;
  GtkWidget* menu = nullptr;
  // The signal handler gets only this struct, so it carries both the identifier to report and the
  // way back to the callbacks.
  struct Item {
    std::string id;
    GtkWidget* widget = nullptr;
    Impl* owner = nullptr;
  };
  // Held by pointer because each item's address is given to a signal; growing the vector must not
  // move the items.
  std::vector<std::unique_ptr<Item>> items;

  // Also runs when create fails halfway, hence the null checks. The body runs before the members
  // are destroyed, so the menu's widgets go while the items their handlers point to still exist.
  ~Impl() {
    if (icon != nullptr) {
      // Another holder of the icon could keep it alive after the unref, so its handlers must let
      // go of this object first.
      g_signal_handlers_disconnect_by_data(icon, this);
      g_object_unref(icon);
    }
    if (menu != nullptr) {
      gtk_widget_destroy(menu);
      g_object_unref(menu);
    }
  }

  static void on_item_activate(GtkMenuItem*, gpointer data) {
    auto* item = as<Item>(data);
    if (item->owner->options.on_menu_event) {
      item->owner->options.on_menu_event(item->id);
    }
  }

  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = as<Impl>(data);
    app::TrayIconEvent reported;
    reported.button = button_of(event->button);
    reported.button_up = event->type == GDK_BUTTON_RELEASE;
    // GDK sends the double press in addition to the plain ones: a double click arrives as press,
    // release, press, double press, release, so the callback sees clicks around the double_click.
    reported.kind = event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS
                        ? app::TrayIconEventKind::double_click
                        : app::TrayIconEventKind::click;
    if (self->options.on_icon_event) {
      self->options.on_icon_event(reported);
    }
    // FALSE lets GTK go on handling the press, which is how a right click goes on to raise the
    // popup signal.
    return FALSE;
  }

  // The right click opens the menu (the tray's own popup signal); a left click never does.
  static void on_popup(GtkStatusIcon*, guint, guint, gpointer data) {
    auto* self = as<Impl>(data);
    gtk_menu_popup_at_pointer(as<GtkMenu>(self->menu), nullptr);
  }
};

Result<std::unique_ptr<GtkTrayIcon>> GtkTrayIcon::create(TrayIconOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->menu = gtk_menu_new();
  if (impl->menu == nullptr) {
    return error("cannot create the tray menu");
  }
  // A new menu has a floating reference; sinking it makes this object an owner, and the destructor
  // gives that reference back.
  g_object_ref_sink(impl->menu);
  for (const app::TrayMenuItem& entry : app::kTrayMenu) {
    auto item = std::make_unique<Impl::Item>();
    item->id = std::string(entry.id);
    item->owner = impl.get();
    item->widget = gtk_menu_item_new_with_label(std::string(entry.label).c_str());
    if (item->widget == nullptr) {
      return error("cannot create the tray menu item " + item->id);
    }
    g_signal_connect(item->widget, "activate", callback(&Impl::on_item_activate), item.get());
    // The menu takes over the item's floating reference, so the widget pointer kept in the item
    // needs no unref.
    gtk_menu_shell_append(as<GtkMenuShell>(impl->menu), item->widget);
    gtk_widget_show(item->widget);
    impl->items.push_back(std::move(item));
  }

  if (impl->options.image) {
    const shell::RgbaImage& image = *impl->options.image;
    // The image must have an area and four bytes for each pixel; 2 by 3 pixels need 24 bytes, and
    // 23 or 25 are refused.
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != std::size_t{image.width} * image.height * 4) {
      return error("invalid tray icon image");
    }
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4));
    // The pixbuf holds its own reference to the bytes, and the status icon likewise to the pixbuf,
    // so the local ones are dropped straight away.
    g_bytes_unref(bytes);
    if (pixbuf == nullptr) {
      return error("invalid tray icon image");
    }
    impl->icon = gtk_status_icon_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
  } else {
    impl->icon = gtk_status_icon_new();
  }
  if (impl->icon == nullptr) {
    return error("cannot create the tray icon");
  }
  gtk_status_icon_set_name(impl->icon, impl->options.id.c_str());
  gtk_status_icon_set_has_tooltip(impl->icon, FALSE);
  g_signal_connect(impl->icon, "button-press-event", callback(&Impl::on_button), impl.get());
  g_signal_connect(impl->icon, "button-release-event", callback(&Impl::on_button), impl.get());
  g_signal_connect(impl->icon, "popup-menu", callback(&Impl::on_popup), impl.get());
  gtk_status_icon_set_visible(impl->icon, TRUE);
  // The constructor is private, out of reach of make_unique. Moving the pointer leaves the Impl
  // where it is, so the signals connected above stay valid.
  return std::unique_ptr<GtkTrayIcon>(new GtkTrayIcon(std::move(impl)));
}

G_GNUC_END_IGNORE_DEPRECATIONS

GtkTrayIcon::GtkTrayIcon(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GtkTrayIcon::~GtkTrayIcon() = default;

bool GtkTrayIcon::activate_menu_item_for_test(std::string_view item_id) {
  for (const auto& item : impl_->items) {
    if (item->id == item_id) {
      // Emits the item's activate signal, so the same handler and callback run as for a real
      // click.
      gtk_menu_item_activate(as<GtkMenuItem>(item->widget));
      return true;
    }
  }
  return false;
}

}  // namespace orlu::desktop
