// The notification-area icon over GtkStatusIcon (the XEmbed system tray): an identifier, an
// optional image, a menu that opens on a right click, and the icon's click events.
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

class GtkTrayIcon {
 public:
  // Main thread. Builds the menu of `kTrayMenu` and the icon; fails when GTK cannot make them
  // or the image is not a valid RGBA image. Events arrive on the main thread.
  static Result<std::unique_ptr<GtkTrayIcon>> create(TrayIconOptions options);
  ~GtkTrayIcon();
  GtkTrayIcon(const GtkTrayIcon&) = delete;
  GtkTrayIcon& operator=(const GtkTrayIcon&) = delete;

  // Test hook: activates the menu item as a click on it would; false when there is none.
  bool activate_menu_item_for_test(std::string_view item_id);

  struct Impl;

 private:
  explicit GtkTrayIcon(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlu::desktop
