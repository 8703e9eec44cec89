// The notification-area icon: its fixed identifier and menu, and what its events do.
#pragma once

#include <array>
#include <functional>
#include <string_view>

namespace orlu::app {

inline constexpr std::string_view kTrayIconId = "orlu";

struct TrayMenuItem {
  std::string_view id;
  std::string_view label;
};

// The menu, in its order; it opens on a right click only.
inline constexpr std::array<TrayMenuItem, 2> kTrayMenu = {{
    {"desktop", "Открыть desktop-режим"},
    {"quit", "Выйти"},
}};

enum class TrayButton { left, middle, right, other };
enum class TrayIconEventKind { click, double_click, enter, move, leave };

struct TrayIconEvent {
  TrayIconEventKind kind = TrayIconEventKind::click;
  TrayButton button = TrayButton::left;
  bool button_up = false;  // for clicks: the button was released over the icon
};

struct TrayActions {
  std::function<void()> show_main_window_from_tray;
  // Ends the program with the exit code.
  std::function<void(int exit_code)> quit;
};

// Main thread, where the tray delivers its events.
// A left button released over the icon shows the main window; every other event does nothing.
void on_tray_icon_event(const TrayActions& actions, const TrayIconEvent& event);
// "quit" ends the program with exit code 0, "desktop" shows the main window; the identifier is
// compared byte for byte.
void on_tray_menu_event(const TrayActions& actions, std::string_view item_id);

}  // namespace orlu::app
