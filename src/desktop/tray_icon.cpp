#include "desktop/tray_icon.h"

#include <gio/gio.h>

#include "desktop/tray_icon_kinds.h"

namespace orlu::desktop {

bool status_notifier_watcher_present() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) {
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options) {
  if (status_notifier_watcher_present()) {
    return create_status_notifier_tray_icon(std::move(options));
  }
  return create_xembed_tray_icon(std::move(options));
}

}  // namespace orlu::desktop
