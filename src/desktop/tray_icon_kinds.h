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

// A StatusNotifierItem (libayatana-appindicator). The protocol gives an application no left
// click of its own (the panel opens the menu), so the secondary activation, a middle click,
// activates the "desktop" item: the nearest thing to the left click that shows the window.
Result<std::unique_ptr<TrayIcon>> create_status_notifier_tray_icon(TrayIconOptions options);

}  // namespace orlu::desktop
