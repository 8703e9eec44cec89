// The tray menu over com.canonical.dbusmenu, the protocol through which StatusNotifierItem hosts
// read and click an item's menu. The menu is flat: the root has id 0 and the items of `kTrayMenu`
// have the ids 1, 2, ... in their order.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/tray_events.h"
#include "support/result.h"

namespace orlu::desktop {

// A label as dbusmenu carries it: an underscore there marks the access key, so a literal one
// is doubled.
std::string dbusmenu_label(std::string_view label);

class DbusMenu {
 public:
  // Main thread. Exports the menu at `path` on `connection` before it returns, so a host may ask
  // for it at once. `on_click` receives the identifier of each item the host clicks.
  static Result<std::unique_ptr<DbusMenu>> export_on(
      GDBusConnection* connection, const std::string& path,
      std::span<const app::TrayMenuItem> items, std::function<void(std::string_view)> on_click);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

 private:
  DbusMenu() = default;
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* name, GError** failure, gpointer data);
  bool known(gint32 id) const;
  GVariant* item_properties(gint32 id, GVariant* names) const;
  GVariant* layout(gint32 id, gint32 depth, GVariant* names) const;
  bool click(gint32 id, const gchar* event) const;

  std::span<const app::TrayMenuItem> items_;
  std::function<void(std::string_view)> on_click_;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  guint registration_ = 0;
};

}  // namespace orlu::desktop
