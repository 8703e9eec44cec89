#include "desktop/tray_icon.h"

#include <gio/gio.h>

#include "desktop/tray_icon_kinds.h"

namespace orlu::desktop {
namespace {

// Whether `bus` has an owner of org.kde.StatusNotifierWatcher.
bool watcher_owned_on(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (reply == nullptr) {
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

// The StatusNotifierItem, served whenever a watcher has taken it, and the XEmbed icon, shown
// while none has: one icon on screen whichever hosts come and go.
class SessionTrayIcon final : public TrayIcon {
 public:
  Status build(TrayIconOptions options) {
    // The session bus is looked up once for the whole set-up: held here, it is the connection
    // the item's own lookup gets back, and without one the failed lookup (which tries to start
    // a bus) is not paid again. Without a bus there is no watcher and no item.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const Status built = build_on(bus, std::move(options));
    if (bus != nullptr) {
      g_object_unref(bus);
    }
    return built;
  }

  TrayKind kind() const override {
    return xembed_shown_ ? TrayKind::xembed : TrayKind::status_notifier;
  }
  bool activate_menu_item_for_test(std::string_view item_id) override {
    return xembed_->activate_menu_item_for_test(item_id);
  }

 private:
  Status build_on(GDBusConnection* bus, TrayIconOptions options) {
    const bool watcher = bus != nullptr && watcher_owned_on(bus);
    auto xembed = create_xembed_tray_icon(options, !watcher);
    if (!xembed) {
      return Error{xembed.error()};
    }
    xembed_ = std::move(*xembed);
    xembed_shown_ = !watcher;
    if (bus == nullptr) {
      return {};  // the XEmbed icon serves alone
    }
    auto item = create_status_notifier_tray_icon(std::move(options),
                                                 [this](bool served) { show_xembed(!served); });
    if (item) {
      item_ = std::move(*item);
    } else if (watcher) {
      // A session bus with a watcher the item cannot reach is a failure, as before the XEmbed
      // icon took its place; without a watcher the XEmbed icon serves alone.
      return Error{item.error()};
    }
    return {};
  }

  void show_xembed(bool shown) {
    if (shown != xembed_shown_) {
      xembed_shown_ = shown;
      xembed_->set_shown(shown);
    }
  }

  // Declared first so that the item, whose reports reach it, goes before it.
  std::unique_ptr<XEmbedIcon> xembed_;
  bool xembed_shown_ = true;
  std::unique_ptr<TrayIcon> item_;
};

}  // namespace

bool status_notifier_watcher_present() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    return false;
  }
  const bool owned = watcher_owned_on(bus);
  g_object_unref(bus);
  return owned;
}

bool tray_host_present(const TrayIcon& icon) {
  return icon.kind() == TrayKind::status_notifier || xembed_tray_manager_present();
}

Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options) {
  auto icon = std::make_unique<SessionTrayIcon>();
  if (Status built = icon->build(std::move(options)); !built) {
    return Error{built.error()};
  }
  return std::unique_ptr<TrayIcon>(std::move(icon));
}

}  // namespace orlu::desktop
