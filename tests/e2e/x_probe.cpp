// What the end-to-end run asks of the X server that no command-line tool answers, through the
// window tests' own queries:
//
//   orlu_e2e_x_probe input-area WINDOW   the area in pixels of a window's input region (the
//                                        points that take clicks); WINDOW is 0x... or decimal
//   orlu_e2e_x_probe lock-layout INDEX   locks the keyboard to its layout INDEX (0 the first),
//                                        as a user's layout switch would
//   orlu_e2e_x_probe compositor          1 while a compositing manager runs, else 0
//
// All act on $DISPLAY. Exit 1 when the server refuses, 2 on a usage error.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/x_layout_lock.h"
#include "testing/x_queries.h"

namespace {

int usage() {
  std::fputs(
      "usage: DISPLAY=:N orlu_e2e_x_probe input-area WINDOW | lock-layout INDEX | compositor\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || argc < 2) {
    return usage();
  }
  const std::string command = argv[1];
  if (command == "compositor" && argc == 2) {
    orlu::testing::XQueries queries(display);
    std::printf("%d\n", queries.compositor_running() ? 1 : 0);
    return 0;
  }
  if (argc != 3) {
    return usage();
  }
  char* end = nullptr;
  const unsigned long number = std::strtoul(argv[2], &end, 0);
  if (end == argv[2] || *end != '\0') {
    return usage();
  }
  if (command == "input-area" && number != 0 && number <= 0xffffffffUL) {
    orlu::testing::XQueries queries(display);
    std::printf("%d\n",
                orlu::testing::area(queries.input_region(static_cast<xcb_window_t>(number))));
    return 0;
  }
  if (command == "lock-layout" && number < 4) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool locked =
        xcb_connection_has_error(connection) == 0 &&
        orlu::testing::lock_keyboard_layout(connection, static_cast<std::uint8_t>(number));
    xcb_disconnect(connection);
    return locked ? 0 : 1;
  }
  return usage();
}
