// The tray's GTK menu of `kTrayMenu`, shared by both kinds of tray icon.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orlu::desktop {

class TrayMenu {
 public:
  // Main thread. `on_item` receives the identifier of each item the user activates.
  static Result<std::unique_ptr<TrayMenu>> create(std::function<void(std::string_view)> on_item);
  ~TrayMenu();
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  GtkMenu* menu() const { return GTK_MENU(menu_); }
  // The item with this identifier, or null.
  GtkWidget* item(std::string_view item_id) const;
  // Activates the item as a click on it would; false when there is none.
  bool activate(std::string_view item_id);

 private:
  struct Item {
    std::string id;
    GtkWidget* widget = nullptr;
    TrayMenu* owner = nullptr;
  };
  TrayMenu() = default;
  static void on_activate(GtkMenuItem*, gpointer data);

  std::function<void(std::string_view)> on_item_;
  GtkWidget* menu_ = nullptr;
  std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace orlu::desktop
