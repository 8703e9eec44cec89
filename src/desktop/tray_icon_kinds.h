// The two kinds of tray icon behind create_tray_icon.
#pragma once

#include <functional>

#include "desktop/tray_icon.h"

namespace orlu::desktop {

// An icon of kind `Icon` (with a `Status build()`), built; its build failure is the result.
template <class Base, class Icon, class... Args>
Result<std::unique_ptr<Base>> build_tray_icon(Args&&... args) {
  auto icon = std::make_unique<Icon>(std::forward<Args>(args)...);
  if (Status built = icon->build(); !built) {
    return Error{built.error()};
  }
  return std::unique_ptr<Base>(std::move(icon));
}

// An XEmbed system-tray icon (GtkStatusIcon): clicks are reported as they come. While shown, a
// tray manager on the screen (now or later) docks it; hidden, it stays out of every tray.
class XEmbedIcon : public TrayIcon {
 public:
  virtual void set_shown(bool shown) = 0;
};
Result<std::unique_ptr<XEmbedIcon>> create_xembed_tray_icon(TrayIconOptions options, bool shown);

// Whether the screen has an XEmbed tray manager (an owner of _NET_SYSTEM_TRAY_S<screen>).
bool xembed_tray_manager_present();

// A StatusNotifierItem with its menu over dbusmenu, served on the session bus: the host's
// activation is the left click, its secondary activation the middle click, and its context-menu
// request opens the menu. `on_served(true)` follows each registration a watcher accepted,
// `on_served(false)` the watcher's name losing its owner; both on the main thread.
Result<std::unique_ptr<TrayIcon>> create_status_notifier_tray_icon(
    TrayIconOptions options, std::function<void(bool served)> on_served = {});

}  // namespace orlu::desktop
