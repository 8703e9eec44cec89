// The two kinds of tray icon behind create_tray_icon.
#pragma once

#include "desktop/tray_icon.h"

namespace orlu::desktop {

// An icon of kind `Icon` (with a `Status build()`), built; its build failure is the result.
template <class Icon>
Result<std::unique_ptr<TrayIcon>> build_tray_icon(TrayIconOptions options) {
  auto icon = std::make_unique<Icon>(std::move(options));
  if (Status built = icon->build(); !built) {
    return Error{built.error()};
  }
  return std::unique_ptr<TrayIcon>(std::move(icon));
}

// An XEmbed system-tray icon (GtkStatusIcon): clicks are reported as they come.
Result<std::unique_ptr<TrayIcon>> create_xembed_tray_icon(TrayIconOptions options);

// A StatusNotifierItem with its menu over dbusmenu, served on the session bus: the host's
// activation is the left click, its secondary activation the middle click, and its context-menu
// request opens the menu.
Result<std::unique_ptr<TrayIcon>> create_status_notifier_tray_icon(TrayIconOptions options);

}  // namespace orlu::desktop
