/*
 * Builds a GTK menu from the entries of app::kTrayMenu and reports each activated entry to one
 * callback by its identifier. Every entry gets a heap-allocated Item that ties its widget to its
 * id and owning menu, and the signal handler receives that Item as its data. Real clicks and
 * activate() both go through the "activate" signal, so they reach the callback alike.
 */
#include "desktop/tray_menu.h"

#include "app/tray_events.h"

namespace orlu::desktop {

Result<std::unique_ptr<TrayMenu>> TrayMenu::create(std::function<void(std::string_view)> on_item) {
  std::unique_ptr<TrayMenu> menu(new TrayMenu());
  menu->on_item_ = std::move(on_item);
  menu->menu_ = gtk_menu_new();
  if (menu->menu_ == nullptr) {
    return error("cannot create the tray menu");
  }
  // A new menu widget has only a floating reference; sinking it gives this object a reference of
  // its own, which the destructor releases.
  g_object_ref_sink(menu->menu_);
  for (const app::TrayMenuItem& entry : app::kTrayMenu) {
    auto item = std::make_unique<Item>();
    item->id = std::string(entry.id);
    item->owner = menu.get();
    item->widget = gtk_menu_item_new_with_label(std::string(entry.label).c_str());
    if (item->widget == nullptr) {
      return error("cannot create the tray menu item " + item->id);
    }
    // The handler keeps this raw pointer. Moving the unique_ptr into items_, or growing that
    // vector, leaves the Item at the same address.
    g_signal_connect(item->widget, "activate", G_CALLBACK(&TrayMenu::on_activate), item.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu->menu_), item->widget);
    gtk_widget_show(item->widget);
    menu->items_.push_back(std::move(item));
  }
  return menu;
}

TrayMenu::~TrayMenu() {
  if (menu_ != nullptr) {
    // The widgets go first: items_ is freed only after this body, so no handler is left with a
    // dead Item.
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

void TrayMenu::on_activate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  if (item->owner->on_item_) {
    item->owner->on_item_(item->id);
  }
}

GtkWidget* TrayMenu::item(std::string_view item_id) const {
  for (const auto& item : items_) {
    if (item->id == item_id) {
      return item->widget;
    }
  }
  return nullptr;
}

bool TrayMenu::activate(std::string_view item_id) {
  GtkWidget* widget = item(item_id);
  if (widget == nullptr) {
    return false;
  }
  // Emits "activate" synchronously, so the callback has run by the time this returns.
  gtk_menu_item_activate(GTK_MENU_ITEM(widget));
  return true;
}

}  // namespace orlu::desktop
