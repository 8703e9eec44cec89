// The notification-area icon: an identifier, an optional image, the menu of `kTrayMenu` and the
// icon's click events. While the session has a StatusNotifierItem watcher (GNOME with its
// extension, KDE, most current panels) the icon is a StatusNotifierItem; while it has none, an
// XEmbed system-tray icon. A watcher that comes later, goes or comes back moves the icon.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/tray_events.h"
#include "shell/page_files.h"
#include "support/result.h"

namespace orlu::desktop {

struct TrayIconOptions {
  std::string id;
  std::optional<shell::RgbaImage> image;
  std::function<void(const app::TrayIconEvent&)> on_icon_event;
  std::function<void(std::string_view item_id)> on_menu_event;
};

enum class TrayKind { status_notifier, xembed };

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // The kind that shows the icon now.
  virtual TrayKind kind() const = 0;
  // Test hook: activates the menu item as a click on it would; false when there is none.
  virtual bool activate_menu_item_for_test(std::string_view item_id) = 0;
};

// Main thread. Builds the menu and the icon of the kind the session offers (without a session
// bus, only the XEmbed one); fails when GTK cannot make them or the image is not a valid RGBA
// image. Events arrive on the main thread.
Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options);

// Whether the session bus has an owner of org.kde.StatusNotifierWatcher.
bool status_notifier_watcher_present();

// Main thread, after GTK is set up. Whether anything can show `icon`, just built, now: the
// StatusNotifierItem watcher it found at its build (a kind of status_notifier), without a second
// look on the session bus, or an XEmbed tray manager on the screen.
bool tray_host_present(const TrayIcon& icon);

}  // namespace orlu::desktop
