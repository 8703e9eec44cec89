// The notification-area icon: an identifier, an optional image, the menu of `kTrayMenu` and the
// icon's click events. Where the session has a StatusNotifierItem watcher (GNOME with its
// extension, KDE, most current panels) the icon is a StatusNotifierItem; elsewhere it is an
// XEmbed system-tray icon.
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
  virtual TrayKind kind() const = 0;
  // Test hook: activates the menu item as a click on it would; false when there is none.
  virtual bool activate_menu_item_for_test(std::string_view item_id) = 0;
};

// Main thread. Builds the menu and the icon of the kind the session offers; fails when GTK
// cannot make them or the image is not a valid RGBA image. Events arrive on the main thread.
Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options);

// Whether the session bus has an owner of org.kde.StatusNotifierWatcher.
bool status_notifier_watcher_present();

}  // namespace orlu::desktop
