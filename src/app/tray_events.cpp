/*
 * Passes tray icon and menu events to the caller's show and quit actions; it keeps no state, and
 * events that match nothing are dropped.
 */
#include "app/tray_events.h"

namespace orlu::app {

void on_tray_icon_event(const TrayActions& actions, const TrayIconEvent& event) {
  if (event.kind == TrayIconEventKind::click && event.button == TrayButton::left &&
      event.button_up) {
    actions.show_main_window_from_tray();
  }
}

void on_tray_menu_event(const TrayActions& actions, std::string_view item_id) {
  if (item_id == "quit") {
    actions.quit(0);
  } else if (item_id == "desktop") {
    actions.show_main_window_from_tray();
  }
}

}  // namespace orlu::app
