// The two kinds of tray icon behind create_tray_icon.
#pragma once

#include "desktop/tray_icon.h"

namespace orlu::desktop {

// An XEmbed system-tray icon (GtkStatusIcon): clicks are reported as they come.
Result<std::unique_ptr<TrayIcon>> create_xembed_tray_icon(TrayIconOptions options);

// A StatusNotifierItem (libayatana-appindicator). The protocol gives an application no left
// click of its own (the panel opens the menu), so the secondary activation, a middle click,
// activates the "desktop" item: the nearest thing to the left click that shows the window.
Result<std::unique_ptr<TrayIcon>> create_status_notifier_tray_icon(TrayIconOptions options);

}  // namespace orlu::desktop
