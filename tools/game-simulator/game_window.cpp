// A stand-in for the game: an X client whose executable is named "dota2" and whose one window
// carries _NET_WM_PID, so window managers and the program take it for the game's window. Like
// the game it takes its window size from the launch options "-w WIDTH -h HEIGHT" (default
// 640 by 480); other options are ignored.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/desktop/xcb_screen.h"

namespace {

struct WindowSize {
  std::uint16_t width = 640;
  std::uint16_t height = 480;
};

// A size option's value when it is a whole number of pixels the X protocol can carry, else the
// default.
std::uint16_t size_value(const char* text, std::uint16_t fallback) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return end != text && *end == '\0' && value > 0 && value <= 0x7fff
             ? static_cast<std::uint16_t>(value)
             : fallback;
}

WindowSize window_size(int argc, char** argv) {
  WindowSize size;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "-w") {
      size.width = size_value(argv[++i], size.width);
    } else if (option == "-h") {
      size.height = size_value(argv[++i], size.height);
    }
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  const WindowSize size = window_size(argc, argv);
  const orlu::Result<orlu::platform::desktop::XcbScreen> connected =
      orlu::platform::desktop::connect_xcb_screen("");
  if (!connected) {
    return 1;
  }
  xcb_connection_t* connection = connected->connection;
  const xcb_screen_t* screen = connected->screen;
  const xcb_window_t window = xcb_generate_id(connection);
  // A background the server paints wherever the window is uncovered, as the game redraws its
  // scene: without it a window that moved away from it leaves its picture behind. A dark
  // blue-grey on a true-colour screen, told apart from the black root.
  const std::uint32_t background =
      screen->root_depth >= 24 ? std::uint32_t{0x1e2a36} : screen->black_pixel;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, size.width,
                    size.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL, &background);
  const auto pid = static_cast<std::uint32_t>(getpid());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                      orlu::platform::desktop::intern_atom(connection, "_NET_WM_PID"),
                      XCB_ATOM_CARDINAL, 32, 1, &pid);
  const std::string title = "dota2";
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                      8, static_cast<std::uint32_t>(title.size()), title.data());
  xcb_map_window(connection, window);
  xcb_flush(connection);
  // Lives until the display goes away or the test ends it.
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    std::free(event);
  }
  xcb_disconnect(connection);
  return 0;
}
